#include "platform/signals.h"

#include <unistd.h>

#include <csignal>

#include "platform/facility.h"
#include "platform/os.h"

namespace signals {
namespace {

constinit bool started = false;

// Forwards the signals that someone has subscribed to. Nothing subscribes, so
// there is never anything to forward: the task sleeps until the process ends.
void forward() noexcept {
  for (;;) pause();
}

}  // namespace

void start() noexcept {
  if (!facility::firstRequest(started)) return;
  std::signal(SIGPIPE, SIG_IGN);
  // The process runs on without the task if no thread can be made; nothing
  // would be forwarded either way.
  static_cast<void>(os::startDetachedThread("signals", forward));
  facility::ready("signals");
}

}  // namespace signals
