#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

// Background tasks. They share one thread, made for the first task: a task
// here only waits for something to happen, and a thread of its own would
// cost a good part of a whole process start.
namespace tasks {

// Starts a task named `name`: each time the tasks are woken, `step` runs on
// the shared thread, until it returns false and the task ends. Steps must not
// block or start tasks. Returns 0, or the error number of a thread that could
// not be made.
[[nodiscard]] int spawn(const char* name, std::function<bool()> step) noexcept;

// Has every task run its step soon; does not wait for them.
void wake() noexcept;

// How many tasks named `name` have not ended yet.
[[nodiscard]] std::size_t running(std::string_view name) noexcept;

}  // namespace tasks
