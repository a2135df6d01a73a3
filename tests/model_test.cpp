#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "sqlite_model.h"
#include "support.h"

namespace {

using tarnel::model;
using testing_support::CapturedStdout;
using testing_support::listDir;
using testing_support::openerTasks;
using testing_support::snapshot;
using testing_support::TempDir;
using testing_support::waitForOpenerTasks;

// One step on a model, and what the model must look like after it.
struct Step {
  // OpenFails is an Open while no driver is registered under "sqlite3": one
  // that asks the layer gets the layer's error back.
  enum { Open, OpenFails, Close } op;
  std::string path;      // for Open and OpenFails
  bool isOpen;           // afterwards
  // An empty string is a real data source here, as in OpenWithAnEmptyPath, so a missing handle
  // needs its own mark.
  std::string handleOn;  // data source of the handle in `db`; "-" for none
  // Not looked at when `handleOn` is "-".
  bool handleClosed;     // whether that handle is closed
  // Closing a new model expects true: the pointer is null both before and after.
  bool sameHandle;       // whether `db` is the handle it was before the step
};

struct Transitions {
  const char* name;
  std::vector<Step> steps;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name instead of raw bytes.
void PrintTo(const Transitions& t, std::ostream* os) { *os << t.name; }

class ModelTransitions : public testing::TestWithParam<Transitions> {};

TEST_P(ModelTransitions, FollowTheStateTable) {
  model m;
  ASSERT_FALSE(m.isOpen);
  ASSERT_FALSE(m.db);
  CapturedStdout out;
  const int idle = openerTasks();
  for (const Step& step : GetParam().steps) {
    const sql::DB* before = m.db.get();
    if (step.op == Step::Open) {
      EXPECT_FALSE(m.Open(step.path));  // with the driver registered, never an error
    } else if (step.op == Step::OpenFails) {
      const sql::Registry noDrivers;
      const sql::RegistryOverride seam(noDrivers);
      const auto err = m.Open(step.path);
      ASSERT_TRUE(err);
      EXPECT_EQ(err->message(), "sql: no driver is registered under the name \"sqlite3\"");  // unchanged
    } else {
      m.Close();
    }
    EXPECT_EQ(m.isOpen, step.isOpen);
    if (step.handleOn == "-") {
      EXPECT_FALSE(m.db);
    } else {
      ASSERT_TRUE(m.db);
      EXPECT_EQ(m.db->dataSourceName(), step.handleOn);
      EXPECT_EQ(m.db->closed(), step.handleClosed);
    }
    EXPECT_EQ(m.db.get() == before, step.sameHandle);
    // An open handle has its opener task; a closed one none.
    EXPECT_TRUE(waitForOpenerTasks(idle + (m.db && !m.db->closed() ? 1 : 0)));
  }
  EXPECT_EQ(out.take(), "");  // the model writes nothing
}

INSTANTIATE_TEST_SUITE_P(
    Model, ModelTransitions,
    testing::Values(
        Transitions{"NewToOpen", {{Step::Open, "a.db", true, "a.db", false, false}}},
        Transitions{"OpenWithAnEmptyPath", {{Step::Open, "", true, "", false, false}}},
        Transitions{
            "OpenTwiceStaysOnTheFirstFile",
            {{Step::Open, "a.db", true, "a.db", false, false}, {Step::Open, "b.db", true, "a.db", false, true}}},
        Transitions{"CloseOnANewModelDoesNothing", {{Step::Close, "", false, "-", false, true}}},
        Transitions{"CloseKeepsTheClosedHandle",
                    {{Step::Open, "a.db", true, "a.db", false, false}, {Step::Close, "", false, "a.db", true, true}}},
        Transitions{"CloseTwiceClosesOnce",
                    {{Step::Open, "a.db", true, "a.db", false, false},
                     {Step::Close, "", false, "a.db", true, true},
                     {Step::Close, "", false, "a.db", true, true}}},
        Transitions{"OpenAfterCloseAsksAgainWithTheNewPath",
                    {{Step::Open, "a.db", true, "a.db", false, false},
                     {Step::Close, "", false, "a.db", true, true},
                     {Step::Open, "b.db", true, "b.db", false, false}}},
        Transitions{"FailedOpenAfterCloseDropsTheClosedHandle",
                    {{Step::Open, "a.db", true, "a.db", false, false},
                     {Step::Close, "", false, "a.db", true, true},
                     {Step::OpenFails, "b.db", true, "-", false, false}}},
        Transitions{"FailedOpenCountsAsOpen",
                    {{Step::OpenFails, "a.db", true, "-", false, true}, {Step::Open, "b.db", true, "-", false, true}}},
        Transitions{"OpenAfterAFailedOpenAndCloseAsksAgain",
                    {{Step::OpenFails, "a.db", true, "-", false, true},
                     {Step::Close, "", false, "-", false, true},
                     {Step::Open, "b.db", true, "b.db", false, false}}}),
    [](const testing::TestParamInfo<Transitions>& test) { return std::string(test.param.name); });

TEST(Model, NeverTouchesTheFile) {
  const TempDir dir;
  const auto existing = dir.file("existing.db");
  testing_support::makeDatabase(existing);
  const auto before = snapshot(existing);
  // An existing file, a missing one and a directory: Open must succeed on each without looking at
  // it.
  for (const auto& path : {existing, dir.file("missing.db"), dir.path().string()}) {
    model m;
    EXPECT_FALSE(m.Open(path));
    m.Close();
  }
  EXPECT_EQ(snapshot(existing), before);
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"existing.db"});
}

}  // namespace
