#pragma once

// The terminal cell-grid library. Starting it neither opens nor changes the
// terminal.
namespace cellgrid {

void start() noexcept;

}  // namespace cellgrid
