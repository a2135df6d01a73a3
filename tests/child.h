#pragma once

#include <sys/resource.h>

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// How one standard stream of a child is set up.
enum class Stream {
  Capture,     // a pipe that the test reads
  Closed,      // no descriptor at all
  DevNull,     // /dev/null
  DevFull,     // /dev/full: every write fails with ENOSPC
  BrokenPipe,  // a pipe whose reader has gone: every write fails with EPIPE
  Terminal,    // a pseudo-terminal; see Outcome::terminal
};

// A resource limit that the child runs under, soft and hard alike.
struct Limit {
  decltype(RLIMIT_AS) resource;
  rlim_t value;
};

struct Launch {
  std::string program;
  std::vector<std::string> argv;                // may be empty, not even a program name
  std::optional<std::vector<std::string>> env;  // the test's own environment when empty
  Stream in = Stream::DevNull;
  Stream out = Stream::Capture;
  Stream err = Stream::Capture;
  std::vector<Limit> limits;
};

struct Outcome {
  std::string out;                   // what a captured standard output received
  std::string err;                   // what a captured standard error received
  std::string terminal;              // what a terminal received
  bool terminalSettingsKept = true;  // the terminal's settings were as before
  bool exited = false;
  int exitCode = -1;
  int signal = 0;
};

Outcome run(const Launch& launch);

}  // namespace testing_support
