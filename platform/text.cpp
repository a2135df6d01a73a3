/*
 * Reports "text" as ready when facility::firstRequest accepts the flag kept here.
 */
#include "platform/text.h"

#include "platform/facility.h"

namespace text {
namespace {
constinit bool started = false;
}

void start() noexcept {
  if (facility::firstRequest(started)) facility::ready("text");
}

}  // namespace text
