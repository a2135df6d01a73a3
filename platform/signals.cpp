#include "platform/signals.h"

#include <csignal>

#include "platform/facility.h"
#include "platform/tasks.h"

namespace signals {
namespace {

constinit bool started = false;

// Forwards the signals that someone has subscribed to. Nothing subscribes, so
// there is never anything to forward: the task lasts until the process ends.
bool forward() noexcept { return true; }

}  // namespace

void start() noexcept {
  if (!facility::firstRequest(started)) return;
  std::signal(SIGPIPE, SIG_IGN);
  // The process runs on without the task if no thread can be made; nothing
  // would be forwarded either way.
  static_cast<void>(tasks::spawn("signal-forwarder", forward));
  facility::ready("signals");
}

}  // namespace signals
