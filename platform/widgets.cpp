/*
 * Starts the cell grid, fmt and text before reporting "widgets" ready, once firstRequest lets the
 * call past the flag.
 */
#include "platform/widgets.h"

#include "platform/cellgrid.h"
#include "platform/facility.h"
#include "platform/fmt.h"
#include "platform/text.h"

namespace widgets {
namespace {
constinit bool started = false;
}

void start() noexcept {
  if (!facility::firstRequest(started)) return;
  cellgrid::start();
  fmt::start();
  text::start();
  facility::ready("widgets");
}

}  // namespace widgets
