#include "platform/sql.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support.h"

namespace {

using testing_support::openerTasks;
using testing_support::waitForOpenerTasks;

// Counts the connections it is asked for; the layer must never ask while it
// only makes and closes handles.
class CountingDriver final : public sql::Driver {
 public:
  explicit CountingDriver(int& opens) : opens_(opens) {}
  sql::ConnResult open(std::string_view /*dataSourceName*/) override {
    ++opens_;
    return {nullptr, sql::Error("not connecting in this test")};
  }

 private:
  int& opens_;
};

class Registry : public testing::Test {
 protected:
  Registry() {
    auto driver = std::make_unique<CountingDriver>(driverOpens);
    registered = driver.get();
    registry.registerDriver("sqlite3", std::move(driver));
  }
  int driverOpens = 0;
  sql::Driver* registered = nullptr;
  sql::Registry registry;
};

TEST_F(Registry, OpenMakesAHandleWithoutCallingTheDriver) {
  const std::string dsn("-odd name\xff with\0nul", 19);
  auto [db, err] = registry.open("sqlite3", dsn);
  ASSERT_FALSE(err);
  ASSERT_TRUE(db);
  EXPECT_EQ(&db->driver(), registered);
  EXPECT_EQ(db->dataSourceName(), dsn);  // passed on byte for byte
  EXPECT_FALSE(db->closed());
  EXPECT_FALSE(db->close());
  EXPECT_TRUE(db->closed());
  EXPECT_EQ(driverOpens, 0);
}

TEST_F(Registry, NamesAreComparedByteForByte) {
  for (const std::string& name :
       std::vector<std::string>{"SQLite3", "sqlite", "sqlite3 ", " sqlite3", "", std::string("sqlite3\0", 8)}) {
    auto [db, err] = registry.open(name, "file.db");
    EXPECT_FALSE(db) << name;
    ASSERT_TRUE(err) << name;
    EXPECT_EQ(err->message(), "sql: no driver is registered under the name \"" + name + "\"");
  }
  EXPECT_EQ(driverOpens, 0);
}

TEST_F(Registry, ListsItsDriversByName) {
  registry.registerDriver("fake", std::make_unique<CountingDriver>(driverOpens));
  EXPECT_EQ(registry.drivers(), (std::vector<std::string>{"fake", "sqlite3"}));
}

using RegistryDeathTest = Registry;

TEST_F(RegistryDeathTest, RefusesAMissingDriverOrATakenName) {
  EXPECT_DEATH(registry.registerDriver("other", nullptr), "sql: cannot register a driver that is missing");
  EXPECT_DEATH(registry.registerDriver("sqlite3", std::make_unique<CountingDriver>(driverOpens)),
               "sql: a driver is already registered under the name \"sqlite3\"");
}

// Each handle has a connection-opener task from its open until its close;
// closing ends it, and so does dropping the handle.
TEST_F(Registry, EachOpenHandleHasItsOwnOpenerTask) {
  const int before = openerTasks();
  auto first = registry.open("sqlite3", "a.db");
  auto second = registry.open("sqlite3", "b.db");
  EXPECT_TRUE(waitForOpenerTasks(before + 2));

  EXPECT_FALSE(first.db->close());
  EXPECT_TRUE(waitForOpenerTasks(before + 1));
  EXPECT_FALSE(first.db->close());  // a second close does nothing
  EXPECT_TRUE(waitForOpenerTasks(before + 1));

  second.db.reset();
  EXPECT_TRUE(waitForOpenerTasks(before));
}

TEST_F(Registry, AFailedOpenStartsNoTask) {
  const int before = openerTasks();
  auto [db, err] = registry.open("nothing", "a.db");
  EXPECT_TRUE(err);
  EXPECT_EQ(openerTasks(), before);
}

// Opens and closes on several threads while drivers are being registered:
// the registry's lock and the shared task thread keep every handle whole.
// The thread sanitizer's run of this test is what checks the locking.
TEST_F(Registry, OpensFromManyThreadsWhileDriversAreRegistered) {
  const int before = openerTasks();
  constexpr int threads = 4;
  constexpr int opensEach = 50;
  std::atomic<int> opened{0};
  std::vector<std::thread> workers;
  workers.reserve(threads + 1);
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < opensEach; ++i) {
        const std::string dsn = std::to_string(t) + "-" + std::to_string(i) + ".db";
        auto [db, err] = registry.open("sqlite3", dsn);
        if (!err && db->dataSourceName() == dsn && !db->close()) ++opened;
      }
    });
  }
  workers.emplace_back([&] {
    for (int i = 0; i < 20; ++i)
      registry.registerDriver("extra" + std::to_string(i), std::make_unique<CountingDriver>(driverOpens));
  });
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(opened, threads * opensEach);
  EXPECT_EQ(registry.drivers().size(), 21U);
  EXPECT_EQ(driverOpens, 0);
  EXPECT_TRUE(waitForOpenerTasks(before));
}

}  // namespace
