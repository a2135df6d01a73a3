#include "platform/os.h"

#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

#include "platform/facility.h"

namespace os {
namespace {

constinit bool started = false;

struct Thread {
  const char* name;
  std::function<void()> body;
};

void* runThread(void* arg) noexcept {
  const std::unique_ptr<Thread> thread(static_cast<Thread*>(arg));
  // Named from inside, which needs no file: tools and tests can tell the
  // program's threads apart.
  pthread_setname_np(pthread_self(), thread->name);
  thread->body();
  return nullptr;
}

}  // namespace

void start() noexcept {
  // The standard descriptors are used as the process received them: neither
  // opened, tested nor changed.
  if (facility::firstRequest(started)) facility::ready("os");
}

CommandLine commandLine(int argc, const char* const* argv) noexcept {
  if (argc <= 0 || argv == nullptr) return {};
  return {argv, static_cast<std::size_t>(argc)};
}

int writeLine(int fd, std::string_view text) noexcept {
  static constexpr char newline = '\n';
  // writev takes mutable pointers but only reads through them.
  std::array line{
      iovec{const_cast<char*>(text.data()), text.size()},
      iovec{const_cast<char*>(&newline), 1},
  };
  std::span<iovec> parts(line);
  while (!parts.empty()) {
    const ssize_t written = ::writev(fd, parts.data(), static_cast<int>(parts.size()));
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;  // no progress: give up rather than spin
    // A short write: skip what went out and send the rest.
    auto left = static_cast<std::size_t>(written);
    while (!parts.empty() && left >= parts.front().iov_len) {
      left -= parts.front().iov_len;
      parts = parts.subspan(1);
    }
    if (!parts.empty()) {
      parts.front().iov_base = static_cast<char*>(parts.front().iov_base) + left;
      parts.front().iov_len -= left;
    }
  }
  return 0;
}

int startDetachedThread(const char* name, std::function<void()> body) noexcept {
  auto owned = std::make_unique<Thread>(Thread{name, std::move(body)});
  pthread_attr_t attr;
  if (const int err = pthread_attr_init(&attr); err != 0) return err;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const int err = pthread_create(&thread, &attr, runThread, owned.get());
  pthread_attr_destroy(&attr);
  if (err == 0) static_cast<void>(owned.release());  // the thread owns it now
  return err;
}

}  // namespace os
