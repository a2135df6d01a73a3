#pragma once

#include <string_view>

// Formatted output: lines on standard output.
namespace fmt {

void start() noexcept;

// Writes `text` and a newline to standard output in one write request, with no
// buffering, so lines leave in the order they are written. A failed write
// loses its line: there is nothing useful to do about it, and the caller
// carries on as after a successful one.
void println(std::string_view text) noexcept;

}  // namespace fmt
