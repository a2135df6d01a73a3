#include "platform/sqlite_driver.h"

#include <sqlite3.h>

#include <memory>
#include <string>

#include "platform/facility.h"

namespace sqlite {
namespace {

constinit bool started = false;

struct CloseConnection {
  void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;

class Conn final : public sql::Conn {
 public:
  explicit Conn(Connection db) noexcept : db_(std::move(db)) {}

  sql::Status close() noexcept override {
    if (!db_) return {};
    const int rc = sqlite3_close(db_.get());
    if (rc != SQLITE_OK) return sql::Error(sqlite3_errmsg(db_.get()));
    static_cast<void>(db_.release());  // closed by SQLite just now
    return {};
  }

 private:
  Connection db_;
};

}  // namespace

void start() noexcept {
  if (!facility::firstRequest(started)) return;
  sql::start();
  sql::registry().registerDriver(driverName, std::make_unique<Driver>());
  facility::ready("sqlite3 driver");
}

sql::ConnResult Driver::open(std::string_view dataSourceName) {
  // SQLite takes a NUL-terminated name; one with a NUL inside would silently
  // name another file.
  if (dataSourceName.find('\0') != std::string_view::npos) {
    return {nullptr, sql::Error("sqlite3: the database path holds a NUL byte")};
  }
  // This SQLite reads a name that begins with "file:" as a URI, whose query
  // can change how the file is opened; "./" keeps it a plain relative path to
  // the same file.
  const std::string path =
      dataSourceName.starts_with("file:") ? "./" + std::string(dataSourceName) : std::string(dataSourceName);
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Connection db(raw);  // SQLite may hand back a handle even when it fails
  if (rc != SQLITE_OK) {
    return {nullptr, sql::Error(raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc))};
  }
  return {std::make_unique<Conn>(std::move(db)), {}};
}

}  // namespace sqlite
