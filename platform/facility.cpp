#include "platform/facility.h"

#include <array>
#include <cstddef>
#include <utility>

namespace facility {
namespace {

// Room for every facility there is; a fixed array keeps start-up free of
// allocation and of anything to destroy at exit.
constinit std::array<std::string_view, 16> order{};
constinit std::size_t count = 0;

}  // namespace

bool firstRequest(bool& started) noexcept { return !std::exchange(started, true); }

void ready(std::string_view name) noexcept {
  if (count < order.size()) order.at(count++) = name;
}

std::span<const std::string_view> readyOrder() noexcept { return {order.data(), count}; }

}  // namespace facility
