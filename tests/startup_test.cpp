#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <string_view>
#include <vector>

#include "main.h"
#include "platform/facility.h"
#include "platform/sql.h"
#include "platform/tasks.h"
#include "support.h"

namespace {

using testing_support::CapturedStdout;

// The libraries started before the first test, in the test program's main.
const std::vector<std::string_view> expectedOrder{"os",       "fmt",     "text", "charwidth",     "signals",
                                                  "cellgrid", "widgets", "sql",  "sqlite3 driver"};

TEST(Startup, StartsEachFacilityOnceAfterWhatItNeeds) {
  const auto order = facility::readyOrder();
  EXPECT_EQ(std::vector<std::string_view>(order.begin(), order.end()), expectedOrder);
}

TEST(Startup, IsDoneOnceHoweverOftenItIsAsked) {
  CapturedStdout out;
  tarnel::startLibraries();
  EXPECT_EQ(out.take(), "");
  const auto order = facility::readyOrder();
  EXPECT_EQ(std::vector<std::string_view>(order.begin(), order.end()), expectedOrder);
  EXPECT_EQ(sql::registry().drivers(), std::vector<std::string>{"sqlite3"});
}

TEST(Startup, RegistersExactlyTheLowerCaseName) {
  EXPECT_EQ(sql::registry().drivers(), std::vector<std::string>{"sqlite3"});
  // Looking up a driver must neither fold case nor trim the trailing space.
  for (const char* name : {"SQLite3", "sqlite", "sqlite3 ", "SQLITE3"}) {
    EXPECT_TRUE(sql::open(name, "a.db").err) << name;
  }
  EXPECT_FALSE(sql::open("sqlite3", "a.db").err);
}

TEST(Startup, LeavesBrokenPipesHarmlessAndTheForwarderWaiting) {
  struct sigaction current {};
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &current), 0);
  EXPECT_EQ(current.sa_handler, SIG_IGN);
  // The signal-forwarding task, on the one thread that background tasks
  // share: it is still there after it has taken steps.
  ASSERT_TRUE(testing_support::letTasksStep());
  EXPECT_EQ(tasks::running("signal-forwarder"), 1U);
  EXPECT_TRUE(testing_support::waitForThreads("tasks", 1));
}

}  // namespace
