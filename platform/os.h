#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

// Operating-system access: the command line, writes to a descriptor and
// background threads. Every system call of the program goes through here.
namespace os {

void start() noexcept;

// The command line as the process received it: the program's own name first,
// then the arguments. Empty when the process was started with no entry at all.
using CommandLine = std::span<const char* const>;

[[nodiscard]] CommandLine commandLine(int argc, const char* const* argv) noexcept;

inline constexpr int standardOutput = 1;
inline constexpr int standardError = 2;

// Writes `text` and a newline to `fd` in one write request; only if the
// kernel takes less than all of it does the rest follow in another.
// Interrupted writes are retried. Returns 0, or the errno of the failed write.
[[nodiscard]] int writeLine(int fd, std::string_view text) noexcept;

// Runs `body` on a thread of its own, named `name` (at most 15 bytes), that
// nothing waits for: it ends when `body` returns or when the process ends.
// Returns 0, or the error number of a thread that could not be made.
[[nodiscard]] int startDetachedThread(const char* name, std::function<void()> body) noexcept;

}  // namespace os
