#pragma once

#include <span>
#include <string_view>

// Start-up bookkeeping shared by the platform facilities. Start-up runs on the
// main thread before anything else, so plain flags suffice: no lock, no atomics.
namespace facility {

// True for the first request to start a facility, false for every later one,
// so that a start-up runs once however often it is asked for.
[[nodiscard]] bool firstRequest(bool& started) noexcept;

// Records that a facility has finished its start-up and is ready.
void ready(std::string_view name) noexcept;

// The facilities that are ready, in the order in which they became ready.
[[nodiscard]] std::span<const std::string_view> readyOrder() noexcept;

}  // namespace facility
