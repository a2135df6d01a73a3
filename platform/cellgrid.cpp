/*
 * Starts what the cell grid needs, character widths and then signals, before recording itself as
 * ready; repeated requests return at once.
 */
#include "platform/cellgrid.h"

#include "platform/charwidth.h"
#include "platform/facility.h"
#include "platform/signals.h"

namespace cellgrid {
namespace {
constinit bool started = false;
}

void start() noexcept {
  if (!facility::firstRequest(started)) return;
  charwidth::start();
  signals::start();
  facility::ready("cellgrid");
}

}  // namespace cellgrid
