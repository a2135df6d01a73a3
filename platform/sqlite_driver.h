#pragma once

#include <string_view>

#include "platform/sql.h"

// The SQLite driver for the SQL access layer, filed under "sqlite3".
namespace sqlite {

inline constexpr std::string_view driverName = "sqlite3";

// Asks for the SQL access layer and registers one driver under `driverName`.
void start() noexcept;

class Driver final : public sql::Driver {
 public:
  // Opens the data source name as a database file with SQLite, read-write and
  // created when missing. The name is taken as a plain path, never as a URI,
  // so nothing in it can change how the file is opened.
  sql::ConnResult open(std::string_view dataSourceName) override;
};

}  // namespace sqlite
