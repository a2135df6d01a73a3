#pragma once

// Text functions, for the terminal libraries.
namespace text {

void start() noexcept;

}  // namespace text
