// In this process the libraries never start, so no driver is registered
// under "sqlite3": every open takes the failure road.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main.h"
#include "platform/sql.h"
#include "sqlite_model.h"
#include "support.h"

namespace {

using testing_support::CapturedStdout;

const std::string noDriver = "sql: no driver is registered under the name \"sqlite3\"";

TEST(NoDriver, CanOpenDBWritesTheLayersMessageAndFails) {
  EXPECT_TRUE(sql::registry().drivers().empty());
  for (const char* path : {"", "some.db", "-"}) {
    CapturedStdout out;
    EXPECT_FALSE(tarnel::canOpenDB(path));
    EXPECT_EQ(out.take(), noDriver + "\n");
  }
}

TEST(NoDriver, EntryPointAsksNewDBAfterTheMessage) {
  tarnel::state.reset();
  CapturedStdout out;
  const std::vector<const char*> commandLine{"tarnel", "some.db", "ignored"};
  tarnel::main(commandLine);
  EXPECT_EQ(out.take(), noDriver + "\nNew DB?\n");
  ASSERT_TRUE(tarnel::state);
  EXPECT_FALSE(tarnel::state->isNewDB);
  EXPECT_EQ(tarnel::state->filename, "");
  EXPECT_FALSE(tarnel::state->m);
  tarnel::state.reset();
}

TEST(NoDriver, AFailedOpenCountsAsOpenUntilClosed) {
  CapturedStdout out;
  tarnel::model m;
  const auto err = m.Open("some.db");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message(), noDriver);  // unchanged
  EXPECT_FALSE(m.db);
  EXPECT_TRUE(m.isOpen);

  EXPECT_FALSE(m.Open("other.db"));  // the layer is not asked again
  EXPECT_TRUE(m.isOpen);

  m.Close();  // no handle to close
  EXPECT_FALSE(m.isOpen);
  EXPECT_FALSE(m.db);

  EXPECT_TRUE(m.Open("other.db"));  // asked again, and fails again
  EXPECT_TRUE(m.isOpen);
  EXPECT_EQ(out.take(), "");  // the model writes nothing
}

}  // namespace
