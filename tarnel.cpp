// The process: start the libraries, then hand the command line to the entry
// point. Every road ends with exit status 0.
#include "main.h"

int main(int argc, char* argv[]) {
  tarnel::startLibraries();
  tarnel::main(os::commandLine(argc, argv));
  return 0;
}
