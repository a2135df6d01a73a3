/*
 * Hosts named steps on one detached thread, made by the first spawn that succeeds. Each pass calls
 * every listed step, drops those returning false, then sleeps until a wake-up.
 */
#include "platform/tasks.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/os.h"

namespace tasks {
namespace {

struct Task {
  const char* name;
  std::function<bool()> step;
};

struct Host {
  std::mutex mutex;
  bool threadStarted = false;  // guarded by mutex
  std::vector<Task> tasks;     // guarded by mutex
  std::atomic<std::uint32_t> wakeups{0};
};

Host& host() noexcept {
  // Never destroyed: the thread waits on it until the process ends.
  static Host* const shared = std::make_unique<Host>().release();
  return *shared;
}

void run() {
  Host& h = host();
  for (;;) {
    // Read before the pass: a wake-up during it moves the counter, say from 4 to 5, so waiting on
    // 4 returns at once and the steps run again.
    const std::uint32_t seen = h.wakeups.load();
    {
      const std::lock_guard lock(h.mutex);
      // Steps run under the mutex, so they must not call spawn or running, which lock it too.
      std::erase_if(h.tasks, [](Task& task) { return !task.step(); });
    }
    h.wakeups.wait(seen);  // returns at once if woken since `seen`
  }
}

}  // namespace

int spawn(const char* name, std::function<bool()> step) noexcept {
  Host& h = host();
  const std::lock_guard lock(h.mutex);
  if (!h.threadStarted) {
    // The new thread blocks on the mutex until this task is listed, so its first pass includes it.
    if (const int err = os::startDetachedThread("tasks", run); err != 0) return err;
    h.threadStarted = true;
  }
  h.tasks.push_back({name, std::move(step)});
  return 0;
}

void wake() noexcept {
  Host& h = host();
  h.wakeups.fetch_add(1);
  h.wakeups.notify_all();
}

std::size_t running(std::string_view name) noexcept {
  Host& h = host();
  const std::lock_guard lock(h.mutex);
  return static_cast<std::size_t>(
      std::count_if(h.tasks.begin(), h.tasks.end(), [name](const Task& task) { return task.name == name; }));
}

}  // namespace tasks
