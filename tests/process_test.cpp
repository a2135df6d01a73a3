// The program as its users meet it: bytes on standard output, nothing on
// standard error, exit status 0, and the named file left alone.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child.h"
#include "support.h"

namespace {

using testing_support::Launch;
using testing_support::listDir;
using testing_support::Outcome;
using testing_support::snapshot;
using testing_support::Stream;
using testing_support::TempDir;

const std::string usage = "Usage: tarnel <sqlite file>\n";

Launch launch(std::vector<std::string> argv) {
  Launch l;
  l.program = TARNEL_PROGRAM;
  l.argv = std::move(argv);
  return l;
}

Outcome tarnel(std::vector<std::string> argv) { return testing_support::run(launch(std::move(argv))); }

void expectCleanExit(const Outcome& o, const std::string& out) {
  EXPECT_TRUE(o.exited) << "ended by signal " << o.signal;
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.out, out);
  EXPECT_EQ(o.err, "");
}

TEST(Program, WithoutAPathWritesTheUsageLine) {
  // An empty argv reaches the program as one empty entry on Linux; any
  // name it runs under, the line says "tarnel".
  for (const auto& argv : std::vector<std::vector<std::string>>{{"tarnel"}, {}, {"some-other-name"}, {""}}) {
    expectCleanExit(tarnel(argv), usage);
  }
}

TEST(Program, WithAPathWritesNothingAndLeavesTheFileAlone) {
  const TempDir dir;
  const auto existing = dir.file("existing.db");
  testing_support::makeDatabase(existing);
  const auto before = snapshot(existing);

  for (const auto& argv : std::vector<std::vector<std::string>>{
           {"tarnel", existing},
           {"tarnel", dir.file("missing.db")},
           {"tarnel", dir.path().string()},
           {"tarnel", ""},
           {"tarnel", "-"},
           {"tarnel", "--help"},
           {"tarnel", existing, dir.file("second.db"), dir.file("third.db")},
       }) {
    expectCleanExit(tarnel(argv), "");
  }
  EXPECT_EQ(snapshot(existing), before);
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"existing.db"});
}

}  // namespace
