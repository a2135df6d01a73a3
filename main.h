#pragma once

#include <memory>
#include <string>

#include "platform/os.h"
#include "sqlite_model.h"

namespace tarnel {

// The application state. It is made once, when a path is given, and none of
// its fields is set after that.
struct appState {
  std::unique_ptr<model> m;
  bool isNewDB = false;
  std::string filename;
};

// The application state once `main` has made it; empty before.
extern constinit std::unique_ptr<appState> state;

// Starts the libraries, in order, and registers the SQLite driver. The
// process runs it once, before `main`.
void startLibraries() noexcept;

// Writes the usage line.
void printUsage() noexcept;

// The entry point. Without a path it writes the usage line; with one it makes
// the application state and asks "New DB?" when no handle on the path can be
// opened. Arguments after the path are ignored.
void main(os::CommandLine commandLine);

}  // namespace tarnel
