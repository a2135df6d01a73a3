#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The SQL access layer: a registry of drivers, and handles on data sources
// that are made without connecting.
namespace sql {

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  [[nodiscard]] const std::string& message() const noexcept { return message_; }

 private:
  std::string message_;
};

// An error value: empty when there is no error.
using Status = std::optional<Error>;

// One connection to a data source, made by a driver.
class Conn {
 public:
  Conn() = default;
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;
  virtual ~Conn() = default;
  virtual Status close() noexcept = 0;
};

struct ConnResult {
  std::unique_ptr<Conn> conn;  // present exactly when `err` is empty
  Status err;
};

class Driver {
 public:
  Driver() = default;
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  virtual ~Driver() = default;
  virtual ConnResult open(std::string_view dataSourceName) = 0;
};

class Registry;

// A handle on one data source. It holds no connection: it keeps what a
// connection would be made from, and the handle's connection-opener task,
// from the open that made it until it is closed.
class DB {
  struct OpenerTask;
  class Key {
    friend class Registry;
    Key() = default;
  };

 public:
  DB(Key key, Driver& driver, std::string dataSourceName, std::shared_ptr<OpenerTask> opener) noexcept;
  DB(const DB&) = delete;
  DB& operator=(const DB&) = delete;
  ~DB();

  // Ends the connection-opener task. A handle that never connected closes
  // without error; closing again does nothing.
  Status close() noexcept;

  [[nodiscard]] bool closed() const noexcept { return closed_; }
  [[nodiscard]] Driver& driver() const noexcept { return *driver_; }
  [[nodiscard]] const std::string& dataSourceName() const noexcept { return dataSourceName_; }

 private:
  friend class Registry;
  Driver* driver_;
  std::string dataSourceName_;
  std::shared_ptr<OpenerTask> opener_;
  bool closed_ = false;
};

struct OpenResult {
  std::unique_ptr<DB> db;  // present exactly when `err` is empty
  Status err;
};

class Registry {
 public:
  // Files `driver` under `name`. A missing driver or a name already taken is a
  // programming error and ends the process.
  void registerDriver(std::string_view name, std::unique_ptr<Driver> driver) noexcept;

  // Makes a handle on `dataSourceName` for the driver filed under
  // `driverName`, compared byte for byte. Neither calls the driver nor looks
  // at the data source; fails only when no driver has that name.
  [[nodiscard]] OpenResult open(std::string_view driverName, std::string_view dataSourceName) const;

  // The names of the registered drivers, sorted.
  [[nodiscard]] std::vector<std::string> drivers() const;

 private:
  struct Entry {
    std::string name;
    std::unique_ptr<Driver> driver;
  };
  // The driver filed under `name`, or none; the caller holds the lock.
  [[nodiscard]] Driver* find(std::string_view name) const noexcept;

  mutable std::mutex mutex_;
  std::vector<Entry> drivers_;  // sorted by name; a handful at most
};

void start() noexcept;

// The process's registry, which lasts until the process ends.
[[nodiscard]] Registry& registry() noexcept;

// Opens a handle through the process's registry, or through the one that a
// RegistryOverride has put in its place.
[[nodiscard]] OpenResult open(std::string_view driverName, std::string_view dataSourceName);

// A seam for tests of the code that opens through `open`: while it lives,
// `open` asks `replacement` instead of the process's registry. Overrides nest;
// each must end before the one made before it, on the thread that made it.
class RegistryOverride {
 public:
  explicit RegistryOverride(const Registry& replacement) noexcept;
  RegistryOverride(const RegistryOverride&) = delete;
  RegistryOverride& operator=(const RegistryOverride&) = delete;
  ~RegistryOverride();

 private:
  const Registry* previous_;
};

}  // namespace sql
