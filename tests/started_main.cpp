// The unit tests run in a process whose libraries have started the way the
// program's do, before any test.
#include <gtest/gtest.h>

#include "main.h"

int main(int argc, char** argv) {
  tarnel::startLibraries();
  testing::InitGoogleTest(&argc, argv);
  // Background threads are running by now; forking without exec is unsafe.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  return RUN_ALL_TESTS();
}
