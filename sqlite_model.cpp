#include "sqlite_model.h"

#include "platform/fmt.h"
#include "platform/sqlite_driver.h"

namespace tarnel {

bool canOpenDB(std::string_view fn) {
  // The handle, if any, is closed as it goes out of scope; the outcome of
  // closing does not change the answer.
  const auto [db, err] = sql::open(sqlite::driverName, fn);
  if (err) {
    fmt::println(err->message());
    return false;
  }
  return true;
}

void model::Close() noexcept {
  if (!isOpen) return;
  // After a failed open there is no handle, and the layer is never given an
  // absent one: closing then just marks the model closed.
  if (db) static_cast<void>(db->close());
  isOpen = false;
}

sql::Status model::Open(std::string_view fn) {
  if (isOpen) return {};
  auto [handle, err] = sql::open(sqlite::driverName, fn);
  db = std::move(handle);
  isOpen = true;
  return std::move(err);
}

}  // namespace tarnel
