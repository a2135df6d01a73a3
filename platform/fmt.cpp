/*
 * Passes each line straight to the os layer's descriptor write and drops the error number that
 * comes back.
 */
#include "platform/fmt.h"

#include "platform/facility.h"
#include "platform/os.h"

namespace fmt {
namespace {
constinit bool started = false;
}

void start() noexcept {
  if (!facility::firstRequest(started)) return;
  os::start();
  facility::ready("fmt");
}

void println(std::string_view text) noexcept { static_cast<void>(os::writeLine(os::standardOutput, text)); }

}  // namespace fmt
