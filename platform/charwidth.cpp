/*
 * Starts the text facility first, then records charwidth as ready; later requests do nothing.
 */
#include "platform/charwidth.h"

#include "platform/facility.h"
#include "platform/text.h"

namespace charwidth {
namespace {
constinit bool started = false;
}

void start() noexcept {
  if (!facility::firstRequest(started)) return;
  text::start();
  facility::ready("charwidth");
}

}  // namespace charwidth
