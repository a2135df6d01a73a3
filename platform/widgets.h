#pragma once

// The terminal-widget library, built on the cell grid.
namespace widgets {

void start() noexcept;

}  // namespace widgets
