/*
 * Opens SQLite files through the driver itself, and through `sql::open` by name, and checks the
 * connection and error that come back. The tests that look at the disk each work in a TempDir of
 * their own, so a snapshot or a directory listing shows exactly what opening left behind.
 */
#include "platform/sqlite_driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/sql.h"
#include "support.h"

namespace {

using testing_support::listDir;
using testing_support::snapshot;
using testing_support::TempDir;

TEST(SqliteDriver, ConnectsToADatabaseFileAndLeavesItAsItWas) {
  const TempDir dir;
  const auto path = dir.file("existing.db");
  testing_support::makeDatabase(path);
  const auto before = snapshot(path);

  sqlite::Driver driver;
  auto [conn, err] = driver.open(path);
  ASSERT_FALSE(err) << err->message();
  ASSERT_TRUE(conn);
  EXPECT_FALSE(conn->close());
  // Closing a closed connection must report no error either.
  EXPECT_FALSE(conn->close());
  // Connecting may read the file, so only its access time may move.
  const auto after = snapshot(path);
  EXPECT_EQ(after.bytes, before.bytes);
  EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
  EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
}

TEST(SqliteDriver, PassesOnWhatSqliteSaysWhenItCannotOpen) {
  const TempDir dir;
  sqlite::Driver driver;
  auto [conn, err] = driver.open(dir.file("missing-dir/file.db"));
  EXPECT_FALSE(conn);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message(), "unable to open database file");

  // The explicit length 2 keeps both bytes; built from the bare literal, the string would end at
  // the NUL and be empty.
  auto [nulConn, nulErr] = driver.open(dir.file("a") + std::string("\0b", 2));
  EXPECT_FALSE(nulConn);
  ASSERT_TRUE(nulErr);
  EXPECT_EQ(nulErr->message(), "sqlite3: the database path holds a NUL byte");
  // Neither attempt may create anything, such as a file "a" from a path cut at the NUL.
  EXPECT_TRUE(listDir(dir.path()).empty());
}

// A name that looks like a URI names a file all the same: its query cannot
// change how the database is opened.
TEST(SqliteDriver, TakesAUriLikeNameAsAPlainPath) {
  const TempDir dir;
  const auto previous = std::filesystem::current_path();
  // The name has to be relative to begin with "file:", so the test moves into its directory and
  // back again.
  std::filesystem::current_path(dir.path());
  {
    sqlite::Driver driver;
    auto [conn, err] = driver.open("file:x.db?mode=memory");
    ASSERT_FALSE(err) << err->message();
    EXPECT_FALSE(conn->close());
  }
  std::filesystem::current_path(previous);
  // Read as a URI, mode=memory would leave no file.
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"file:x.db?mode=memory"});
}

TEST(SqliteDriver, IsTheDriverBehindEveryHandleUnderItsName) {
  auto first = sql::open("sqlite3", "a.db");
  auto second = sql::open("sqlite3", "b.db");
  ASSERT_TRUE(first.db);
  ASSERT_TRUE(second.db);
  EXPECT_NE(dynamic_cast<sqlite::Driver*>(&first.db->driver()), nullptr);
  EXPECT_EQ(&first.db->driver(), &second.db->driver());
}

}  // namespace
