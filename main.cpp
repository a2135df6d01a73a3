/*
 * Starts the platform libraries and turns the command line into either the usage line or an open
 * check on the first argument.
 */
#include "main.h"

#include "platform/cellgrid.h"
#include "platform/fmt.h"
#include "platform/sql.h"
#include "platform/sqlite_driver.h"
#include "platform/widgets.h"

namespace tarnel {

constinit std::unique_ptr<appState> state;

void startLibraries() noexcept {
  fmt::start();
  os::start();
  cellgrid::start();
  widgets::start();
  sql::start();
  sqlite::start();
}

void printUsage() noexcept { fmt::println("Usage: tarnel <sqlite file>"); }

void main(os::CommandLine commandLine) {
  // The program's own name is entry 0, so a path needs two entries.
  if (commandLine.size() < 2) {
    printUsage();
    return;
  }
  state = std::make_unique<appState>();
  if (!canOpenDB(commandLine[1])) fmt::println("New DB?");
}

}  // namespace tarnel
