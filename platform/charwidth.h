#pragma once

// Display widths of characters, for the terminal cell grid.
namespace charwidth {

void start() noexcept;

}  // namespace charwidth
