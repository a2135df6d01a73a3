/*
 * Starts a program in a child process with chosen standard streams, arguments, environment and
 * limits, then gathers what it wrote and how it ended. The descriptors are all made before the
 * fork; the child only moves its ends onto 0, 1 and 2, applies the limits and executes the
 * program. The parent drops the child's ends, reads captured output until end of file, and only
 * then waits for the exit. Setup failures in the parent throw.
 */
#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace testing_support {
namespace {

// Sole owner of a descriptor, with -1 for none. A move empties the source, so each descriptor is
// closed once.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&&) = delete;
  ~Fd() { reset(); }
  void reset(int f = -1) {
    if (fd >= 0) close(fd);
    fd = f;
  }
};

// The child's end of one stream, and the test's end if it reads it.
struct Setup {
  Fd childEnd;
  Fd testEnd;
};

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

Setup prepare(Stream stream, bool forWriting, int terminal) {
  Setup s;
  std::array<int, 2> fds{};
  switch (stream) {
    case Stream::Capture:
      check(pipe2(fds.data(), O_CLOEXEC) == 0, "pipe");
      s.testEnd.reset(fds[0]);
      s.childEnd.reset(fds[1]);
      break;
    case Stream::BrokenPipe:
      check(pipe2(fds.data(), O_CLOEXEC) == 0, "pipe");
      // With the read end closed before the fork, no process holds a reader when the child writes.
      close(fds[0]);
      s.childEnd.reset(fds[1]);
      break;
    case Stream::DevNull:
      s.childEnd.reset(open("/dev/null", (forWriting ? O_WRONLY : O_RDONLY) | O_CLOEXEC));
      break;
    case Stream::DevFull:
      s.childEnd.reset(open("/dev/full", (forWriting ? O_WRONLY : O_RDONLY) | O_CLOEXEC));
      break;
    case Stream::Terminal:
      s.childEnd.reset(dup(terminal));
      break;
    case Stream::Closed:
      break;
  }
  return s;
}

std::string drain(int fd) {
  std::string out;
  std::array<char, 4096> buf{};
  for (ssize_t n; (n = read(fd, buf.data(), buf.size())) > 0;) out.append(buf.data(), static_cast<size_t>(n));
  return out;
}

// Compares the mode flags and control characters; line speeds are not looked at.
bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace

Outcome run(const Launch& launch) {
  const bool wantsTerminal =
      launch.in == Stream::Terminal || launch.out == Stream::Terminal || launch.err == Stream::Terminal;
  Fd master;
  Fd slave;
  termios before{};
  if (wantsTerminal) {
    master.reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    check(master.fd >= 0 && grantpt(master.fd) == 0 && unlockpt(master.fd) == 0, "pseudo-terminal");
    slave.reset(open(ptsname(master.fd), O_RDWR | O_NOCTTY | O_CLOEXEC));
    check(slave.fd >= 0 && tcgetattr(slave.fd, &before) == 0, "pseudo-terminal slave");
  }

  std::array<Setup, 3> streams{prepare(launch.in, false, slave.fd), prepare(launch.out, true, slave.fd),
                               prepare(launch.err, true, slave.fd)};

  std::vector<char*> argv;
  for (const auto& a : launch.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // An absent list passes on this process's environment; a present but empty one gives the child
  // no variables at all.
  if (launch.env) {
    for (const auto& e : *launch.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }

  const pid_t pid = fork();
  check(pid >= 0, "fork");
  if (pid == 0) {
    // Move the child's ends out of the way of 0..2 first, then put each in place.
    std::array<int, 3> ends{};
    // Copies land at 10 or above, so filling one slot cannot overwrite an end still needed: if the
    // output end sat at 0, placing the input there first would lose it.
    for (int i = 0; i < 3; ++i) {
      const int fd = streams[static_cast<size_t>(i)].childEnd.fd;
      ends[static_cast<size_t>(i)] = fd < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 10);
    }
    for (int i = 0; i < 3; ++i) {
      if (ends[static_cast<size_t>(i)] < 0) {
        close(i);
      } else {
        // The duplicate made by dup2 does not inherit close-on-exec, so 0..2 survive execve while
        // the copies above them close.
        dup2(ends[static_cast<size_t>(i)], i);
      }
    }
    for (const Limit& limit : launch.limits) {
      const rlimit both{limit.value, limit.value};
      if (setrlimit(limit.resource, &both) != 0) _exit(126);
    }
    execve(launch.program.c_str(), argv.data(), launch.env ? envp.data() : environ);
    _exit(127);
  }
  // While the parent kept a write end open, the reads below would never see end of file.
  for (auto& s : streams) s.childEnd.reset();

  Outcome result;
  // Read both captured streams as they come, so a chatty child never blocks.
  std::array<std::string*, 3> sinks{nullptr, &result.out, &result.err};
  std::vector<pollfd> open;
  for (size_t i = 1; i < 3; ++i) {
    if (streams[i].testEnd.fd >= 0) open.push_back({streams[i].testEnd.fd, POLLIN, 0});
  }
  while (!open.empty()) {
    check(poll(open.data(), open.size(), -1) >= 0 || errno == EINTR, "poll");
    for (size_t k = 0; k < open.size();) {
      if (open[k].revents == 0) {
        ++k;
        continue;
      }
      std::array<char, 4096> buf{};
      const ssize_t n = read(open[k].fd, buf.data(), buf.size());
      if (n > 0) {
        for (size_t i = 1; i < 3; ++i) {
          if (streams[i].testEnd.fd == open[k].fd) sinks[i]->append(buf.data(), static_cast<size_t>(n));
        }
        ++k;
      } else {
        // End of file or a read error retires the stream; k stays put because the next entry moves
        // into its place.
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
      }
    }
  }

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exited = WIFEXITED(status);
  result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;

  if (wantsTerminal) {
    termios after{};
    check(tcgetattr(slave.fd, &after) == 0, "tcgetattr");
    result.terminalSettingsKept = sameSettings(before, after);
    // The slave is still open here, so a blocking read on an emptied master would wait forever;
    // non-blocking, it fails and ends the drain.
    fcntl(master.fd, F_SETFL, O_NONBLOCK);
    result.terminal = drain(master.fd);
  }
  return result;
}

}  // namespace testing_support
