/*
 * Opening a handle looks up a driver by name in a mutex-guarded, sorted registry, spawns a
 * background task for the handle and returns both tied together by a shared flag. The driver
 * itself is not called on this path, so an unknown name or a failed spawn is the error reported
 * here. Closing the handle sets the flag and wakes the tasks, which lets that handle's task end.
 * Free-standing opens go to the process's registry unless an override is in force.
 */
#include "platform/sql.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <system_error>

#include "platform/facility.h"
#include "platform/os.h"
#include "platform/tasks.h"

namespace sql {

// What a handle and its connection-opener task share. The task lasts until
// the handle is closed; the handle does not wait for it to end.
struct DB::OpenerTask {
  // Set by the closing thread and read by the task's step on another, hence atomic.
  std::atomic<bool> closing{false};
};

namespace {

constinit bool started = false;

// The registry that `open` asks instead of the process's, if any.
constinit std::atomic<const Registry*> overridden{nullptr};

[[noreturn]] void fatal(std::string_view message) noexcept {
  static_cast<void>(os::writeLine(os::standardError, message));
  std::abort();
}

}  // namespace

DB::DB(Key /*key*/, Driver& driver, std::string dataSourceName, std::shared_ptr<OpenerTask> opener) noexcept
    : driver_(&driver), dataSourceName_(std::move(dataSourceName)), opener_(std::move(opener)) {}

DB::~DB() { static_cast<void>(close()); }

Status DB::close() noexcept {
  if (closed_) return {};
  closed_ = true;
  // The flag must be set before the wake: a step that ran first would still read false and wait
  // for some later wake.
  opener_->closing.store(true);
  tasks::wake();
  return {};
}

namespace {
template <class Entries>
auto lowerBound(Entries& entries, std::string_view name) {
  // Gives the first entry whose name is not less than `name`. With "a" and "c" filed, "b" gives
  // the position of "c": no match for a lookup, but the right place to insert.
  return std::lower_bound(entries.begin(), entries.end(), name,
                          [](const auto& entry, std::string_view key) { return entry.name < key; });
}
}  // namespace

Driver* Registry::find(std::string_view name) const noexcept {
  const auto at = lowerBound(drivers_, name);
  return at != drivers_.end() && at->name == name ? at->driver.get() : nullptr;
}

void Registry::registerDriver(std::string_view name, std::unique_ptr<Driver> driver) noexcept {
  if (!driver) fatal("sql: cannot register a driver that is missing");
  // Held from the duplicate check through the insert, so two threads cannot both file the same
  // name.
  const std::lock_guard lock(mutex_);
  if (find(name) != nullptr) {
    fatal("sql: a driver is already registered under the name \"" + std::string(name) + "\"");
  }
  drivers_.insert(lowerBound(drivers_, name), Entry{std::string(name), std::move(driver)});
}

OpenResult Registry::open(std::string_view driverName, std::string_view dataSourceName) const {
  Driver* driver = nullptr;
  {
    // The lock covers the lookup alone. The pointer outlasts it because a later insert moves the
    // owning entries, not the drivers they point to.
    const std::lock_guard lock(mutex_);
    driver = find(driverName);
  }
  if (driver == nullptr) {
    return {nullptr, Error("sql: no driver is registered under the name \"" + std::string(driverName) + "\"")};
  }
  auto opener = std::make_shared<DB::OpenerTask>();
  // The step holds its own reference to the flag, so it can still read it after the handle is
  // destroyed.
  const int err = tasks::spawn("sql-opener", [opener] { return !opener->closing.load(); });
  if (err != 0) {
    return {nullptr, Error("sql: cannot start the connection opener: " + std::system_category().message(err))};
  }
  OpenResult opened;
  opened.db = std::make_unique<DB>(DB::Key{}, *driver, std::string(dataSourceName), std::move(opener));
  return opened;
}

std::vector<std::string> Registry::drivers() const {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  names.reserve(drivers_.size());
  for (const auto& entry : drivers_) names.push_back(entry.name);
  return names;
}

void start() noexcept {
  if (!facility::firstRequest(started)) return;
  static_cast<void>(registry());
  facility::ready("sql");
}

Registry& registry() noexcept {
  // Never destroyed: handles and drivers stay usable until the process ends,
  // whatever runs at exit.
  static Registry* const processRegistry = std::make_unique<Registry>().release();
  return *processRegistry;
}

OpenResult open(std::string_view driverName, std::string_view dataSourceName) {
  const Registry* replacement = overridden.load();
  return (replacement != nullptr ? *replacement : registry()).open(driverName, dataSourceName);
}

// Keeps whatever was in force, null for none, so that nested overrides unwind: A then B stores A
// in B, and ending B puts A back.
RegistryOverride::RegistryOverride(const Registry& replacement) noexcept
    : previous_(overridden.exchange(&replacement)) {}

RegistryOverride::~RegistryOverride() { overridden.store(previous_); }

}  // namespace sql
