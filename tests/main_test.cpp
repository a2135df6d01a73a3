/*
 * Calls canOpenDB and the entry point inside the test process and compares captured standard
 * output exactly. The entry point leaves its result in the shared tarnel::state, so the fixture
 * clears it around each test. Opener-task counts tell whether handles were closed, and snapshots
 * and listings whether files changed.
 */
#include "main.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sqlite_model.h"
#include "support.h"

namespace {

using testing_support::CapturedStdout;
using testing_support::listDir;
using testing_support::openerTasks;
using testing_support::snapshot;
using testing_support::TempDir;
using testing_support::waitForOpenerTasks;

// With the driver registered, every path gives a handle; the check writes
// nothing, closes its handle and leaves the file system alone.
TEST(CanOpenDB, SucceedsForAnyPathWithoutTouchingIt) {
  const TempDir dir;
  const auto existing = dir.file("existing.db");
  testing_support::makeDatabase(existing);
  const auto before = snapshot(existing);
  const int idle = openerTasks();

  for (const std::string& path :
       {std::string(), dir.file("missing.db"), dir.path().string(), std::string("-x"), std::string("--help"),
        dir.file("with space.db"), existing, dir.file("no-dir/file.db"), std::string("\xff\xfe.db")}) {
    CapturedStdout out;
    EXPECT_TRUE(tarnel::canOpenDB(path)) << path;
    EXPECT_EQ(out.take(), "") << path;
    // The task ends on the shared thread some time after the close, so the count is waited for,
    // not read once.
    EXPECT_TRUE(waitForOpenerTasks(idle)) << "the handle on " << path << " was not closed";
  }
  EXPECT_EQ(snapshot(existing), before);
  // Had an open created missing.db or another path, it would be listed here.
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"existing.db"});
}

class EntryPoint : public testing::Test {
 protected:
  void SetUp() override { tarnel::state.reset(); }
  void TearDown() override { tarnel::state.reset(); }

  static std::string run(std::vector<const char*> commandLine) {
    CapturedStdout out;
    tarnel::main(commandLine);
    return out.take();
  }
};

TEST_F(EntryPoint, WithoutAPathWritesTheUsageLineOnly) {
  // The first entry is taken as the program name whatever it says, and an empty command line
  // counts as having no path.
  for (const auto& commandLine : std::vector<std::vector<const char*>>{{}, {"tarnel"}, {"other-name"}, {""}}) {
    EXPECT_EQ(run(commandLine), "Usage: tarnel <sqlite file>\n");
    EXPECT_FALSE(tarnel::state) << "no application state on the usage road";
  }
}

TEST_F(EntryPoint, WithAPathMakesTheStateAndWritesNothing) {
  const TempDir dir;
  // An empty second entry or one that looks like an option is still a path, and further entries
  // change nothing.
  for (const auto& commandLine :
       std::vector<std::vector<const char*>>{{"tarnel", ""},
                                             {"tarnel", "-"},
                                             {"tarnel", "--help"},
                                             {"tarnel", "a b.db"},
                                             {"tarnel", "first.db", "second.db", "third.db"}}) {
    // Otherwise the state from the previous command line could satisfy the assertion below.
    tarnel::state.reset();
    EXPECT_EQ(run(commandLine), "");
    ASSERT_TRUE(tarnel::state);
    // Nothing is ever stored in the state.
    EXPECT_FALSE(tarnel::state->m);
    EXPECT_FALSE(tarnel::state->isNewDB);
    EXPECT_EQ(tarnel::state->filename, "");
  }
}

}  // namespace
