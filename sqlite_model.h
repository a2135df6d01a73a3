#pragma once

#include <memory>
#include <string_view>

#include "platform/sql.h"

namespace tarnel {

// Whether the SQL access layer gives a handle on the database file `fn`. A
// failed open writes the layer's message as a line on standard output. The
// handle is closed again before the check returns; the file is never touched.
[[nodiscard]] bool canOpenDB(std::string_view fn);

// A handle on a database file, opened once and closed again.
struct model {
  std::unique_ptr<sql::DB> db;  // the handle of the last open that asked the layer
  bool isOpen = false;

  // Closes the handle when the model is open; leaves `db` referring to the
  // closed handle.
  void Close() noexcept;

  // Opens a handle on `fn` unless the model is open already, and returns the
  // layer's error unchanged. A failed open still counts as open, so a later
  // call returns no error without asking again.
  sql::Status Open(std::string_view fn);
};

}  // namespace tarnel
