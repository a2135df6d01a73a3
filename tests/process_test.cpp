// The program as its users meet it: bytes on standard output, nothing on
// standard error, exit status 0, and the file it is given left alone, however
// it is started.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"
#include "support.h"

namespace {

using testing_support::FileState;
using testing_support::Launch;
using testing_support::Outcome;
using testing_support::snapshot;
using testing_support::Stream;
using testing_support::TempDir;

const std::string usage = "Usage: tarnel <sqlite file>\n";

Launch tarnel(std::vector<std::string> argv) {
  Launch l;
  l.program = TARNEL_PROGRAM;
  l.argv = std::move(argv);
  return l;
}

void expectCleanExit(const Outcome& o, const std::string& out) {
  EXPECT_TRUE(o.exited) << "ended by signal " << o.signal;
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.out, out);
  EXPECT_EQ(o.err, "");
}

// A directory with one of everything a path can name, and a record of how
// it all looked, to show that a run changed nothing in it.
class Files : public testing::Test {
 protected:
  Files() {
    testing_support::makeDatabase(existing);
    testing_support::makeDatabase(unreadable);
    chmod(unreadable.c_str(), 0);
    std::filesystem::create_directory(subdir);
    std::filesystem::create_symlink(dir.file("nowhere.db"), dangling);
  }

  [[nodiscard]] std::map<std::string, FileState> look() const {
    std::map<std::string, FileState> seen;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      seen[entry.path()] = snapshot(entry.path());
    }
    return seen;
  }

  TempDir dir;
  std::string existing = dir.file("existing.db");
  std::string unreadable = dir.file("unreadable.db");
  std::string subdir = dir.file("subdir");
  std::string dangling = dir.file("dangling.db");
};

TEST_F(Files, NoPathGivesTheUsageLineWhateverTheProgramIsCalled) {
  // An empty argv reaches the program as one empty entry on Linux.
  for (const auto& argv : std::vector<std::vector<std::string>>{{"tarnel"}, {}, {"some-other-name"}, {""}}) {
    expectCleanExit(testing_support::run(tarnel(argv)), usage);
  }
}

TEST_F(Files, APathOfAnyKindGivesNoOutputAndIsLeftAlone) {
  const auto before = look();
  const std::vector<std::string> paths{
      existing,
      dir.file("missing.db"),
      subdir,
      unreadable,
      dangling,
      dir.file("no-such-dir/file.db"),
      dir.file("with  spaces .db"),
      dir.file("\xff\xfe\x80 not UTF-8.db"),
      dir.file(std::string(std::size_t{100} * 1024, 'n')),
      "",
      "-",
      "--help",
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path.substr(0, 200));
    expectCleanExit(testing_support::run(tarnel({"tarnel", path})), "");
  }
  expectCleanExit(testing_support::run(tarnel({"tarnel", existing, dir.file("second.db"), dir.file("third.db")})), "");
  EXPECT_EQ(look(), before);
}

// Standard streams in every state a caller can leave them in: the run keeps
// its output (or loses it quietly), never dies of a signal, and exits 0.
TEST_F(Files, AnyStateOfTheStandardStreamsEndsWithStatusZero) {
  struct Case {
    const char* name;
    Stream in, out, err;
    bool captured;  // standard output is readable, so its bytes can be checked
  };
  const std::vector<Case> cases{
      {"stdout closed", Stream::DevNull, Stream::Closed, Stream::Capture, false},
      {"stdout on /dev/full", Stream::DevNull, Stream::DevFull, Stream::Capture, false},
      {"stdout on a broken pipe", Stream::DevNull, Stream::BrokenPipe, Stream::Capture, false},
      {"stdin closed", Stream::Closed, Stream::Capture, Stream::Capture, true},
      {"stderr closed", Stream::DevNull, Stream::Capture, Stream::Closed, true},
      {"all three closed", Stream::Closed, Stream::Closed, Stream::Closed, false},
  };
  const auto before = look();
  for (const auto& c : cases) {
    for (const auto& argv : std::vector<std::vector<std::string>>{{"tarnel"}, {"tarnel", existing}}) {
      SCOPED_TRACE(std::string(c.name) + (argv.size() > 1 ? " with a path" : " without a path"));
      auto launch = tarnel(argv);
      launch.in = c.in;
      launch.out = c.out;
      launch.err = c.err;
      const auto o = testing_support::run(launch);
      EXPECT_TRUE(o.exited) << "ended by signal " << o.signal;
      EXPECT_EQ(o.exitCode, 0);
      EXPECT_EQ(o.err, "");
      if (c.captured) {
        EXPECT_EQ(o.out, argv.size() > 1 ? "" : usage);
      }
    }
  }
  EXPECT_EQ(look(), before);
}

// The one road on which the program asks "New DB?": the open cannot start
// its connection-opener task, here because no thread can be made. A thread's
// stack is as large as the stack limit, and the address-space limit leaves
// room for the program but not for such a stack.
TEST_F(Files, AnOpenThatCannotStartItsTaskAsksNewDB) {
#ifdef TARNEL_SANITIZED
  GTEST_SKIP() << "the sanitizers' run times need more address space than the limit leaves";
#endif
  constexpr rlim_t mib = rlim_t{1024} * 1024;
  const auto before = look();
  for (const auto& path : {dir.file("new.db"), existing}) {
    SCOPED_TRACE(path);
    auto launch = tarnel({"tarnel", path});
    launch.limits = {{RLIMIT_STACK, 64 * mib}, {RLIMIT_AS, 32 * mib}};
    const auto o = testing_support::run(launch);
    EXPECT_TRUE(o.exited) << "ended by signal " << o.signal;
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.err, "");
    // The layer's message, a line of its own, then the question.
    const std::string message = "sql: cannot start the connection opener: ";
    EXPECT_EQ(o.out.substr(0, message.size()), message) << o.out;
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 2) << o.out;
    EXPECT_TRUE(o.out.ends_with("\nNew DB?\n")) << o.out;
  }
  EXPECT_EQ(look(), before);  // no file made, none changed
}

TEST_F(Files, LeavesATerminalAsItWas) {
  for (const auto& [argv, shown] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"tarnel", existing}, ""},
           {{"tarnel"}, "Usage: tarnel <sqlite file>\r\n"},  // the terminal turns \n into \r\n
       }) {
    auto launch = tarnel(argv);
    launch.in = launch.out = launch.err = Stream::Terminal;
    const auto o = testing_support::run(launch);
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.terminal, shown);
    EXPECT_TRUE(o.terminalSettingsKept);
  }
}

TEST_F(Files, TheEnvironmentChangesNothing) {
  for (const auto& env : std::vector<std::vector<std::string>>{
           {},
           {"LANG=xx_YY.NOPE", "LC_ALL=xx_YY.NOPE", "LC_CTYPE=zz"},
           {"LANG=C.UTF-8", "TERM=dumb", "COLUMNS=1", "LINES=1"},
       }) {
    for (const auto& [argv, out] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"tarnel"}, usage}, {{"tarnel", existing}, ""}}) {
      auto launch = tarnel(argv);
      launch.env = env;
      expectCleanExit(testing_support::run(launch), out);
    }
  }
}

// One write-family system call from a trace: the descriptor it wrote to, the
// bytes it carried and what it returned.
struct Write {
  int fd = -1;
  std::string bytes;
  long result = -1;
};

bool isWriteCall(const std::string& name) {
  return name == "write" || name == "writev" || name == "pwrite64" || name == "pwritev" || name == "pwritev2";
}

// The bytes of the string literals in `args`, as strace escapes them.
std::string literalBytes(const std::string& args) {
  std::string bytes;
  bool inside = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const char c = args[i];
    if (!inside) {
      inside = c == '"';
      continue;
    }
    if (c == '"') {
      inside = false;
    } else if (c != '\\' || i + 1 == args.size()) {
      bytes += c;
    } else {
      // The program's own texts are plain ASCII: a newline is the only
      // escape besides \\ and \".
      const char e = args[++i];
      bytes += e == 'n' ? '\n' : e;
    }
  }
  return bytes;
}

// The write-family calls in a trace of whole lines, one call a line.
std::vector<Write> writesIn(const std::string& trace) {
  std::vector<Write> writes;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const auto open = line.find('(');
    if (open == std::string::npos || !isWriteCall(line.substr(0, open))) continue;
    Write w;
    w.fd = std::stoi(line.substr(open + 1));
    const auto equals = line.rfind(" = ");
    w.bytes = literalBytes(line.substr(open, equals - open));
    if (equals != std::string::npos) w.result = std::stol(line.substr(equals + 3));
    writes.push_back(w);
  }
  return writes;
}

// Seen from the kernel: no system call names the path; the usage line leaves
// in exactly one write request and nothing else is written, to standard
// error or anywhere else; and the static program opens no file.
TEST_F(Files, SystemCallsWriteEachLineOnceAndNeverNameThePath) {
#ifdef TARNEL_SANITIZED
  GTEST_SKIP() << "a sanitized program is traced in the plain build only";
#endif
  const char* strace = "/usr/bin/strace";
  if (access(strace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  const std::string path = dir.file("probe-d41c7e.db");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  };
  for (const auto& c : std::vector<Case>{{"with a path", {path}, ""}, {"without a path", {}, usage}}) {
    SCOPED_TRACE(c.name);
    // One file per thread (-ff), so that no call is split across lines.
    const TempDir traces;
    Launch launch;
    launch.program = strace;
    launch.argv = {"strace",         "-ff",         "-qq", "-s", "100000", "-e", "trace=!execve", "-o",
                   traces.file("t"), TARNEL_PROGRAM};
    launch.argv.insert(launch.argv.end(), c.args.begin(), c.args.end());
    const auto o = testing_support::run(launch);
    ASSERT_TRUE(o.exited);
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, c.out);

    std::string calls;
    for (const auto& name : testing_support::listDir(traces.path())) {
      std::ifstream in(traces.file(name));
      std::stringstream trace;
      trace << in.rdbuf();
      calls += trace.str();
    }
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.find("probe-d41c7e"), std::string::npos) << calls;

    const auto writes = writesIn(calls);
    if (c.out.empty()) {
      EXPECT_TRUE(writes.empty()) << calls;
    } else {
      ASSERT_EQ(writes.size(), 1U) << "one line, one write request:\n" << calls;
      EXPECT_EQ(writes[0].fd, 1) << calls;
      EXPECT_EQ(writes[0].bytes, c.out) << calls;
      EXPECT_EQ(writes[0].result, static_cast<long>(c.out.size())) << calls;
    }
#ifdef TARNEL_STATIC_PROGRAM
    // With no loader to open shared libraries, the run opens no file at all.
    for (const char* call : {"open(", "openat(", "openat2("}) {
      EXPECT_EQ(calls.find(call), std::string::npos) << call << " in\n" << calls;
    }
#endif
  }
}

}  // namespace
