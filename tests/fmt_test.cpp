#include "platform/fmt.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include "platform/os.h"
#include "support.h"

namespace {

using testing_support::CapturedStdout;

TEST(Println, WritesTheTextAndANewlineExactly) {
  for (const std::string& text : {std::string("Usage: tarnel <sqlite file>"), std::string(), std::string("a\0b", 3),
                                  std::string("\xff\xfe not UTF-8"), std::string(100000, 'x')}) {
    CapturedStdout out;
    fmt::println(text);
    EXPECT_EQ(out.take(), text + "\n");
  }
}

TEST(Println, KeepsLinesInTheOrderTheyAreWritten) {
  CapturedStdout out;
  fmt::println("first");
  fmt::println("second");
  EXPECT_EQ(out.take(), "first\nsecond\n");
}

// Descriptors that refuse the write: the line is lost, the error comes back
// as a value, and nothing else happens (no signal ends the process).
TEST(WriteLine, ReportsAFailedWriteAsAValue) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  EXPECT_EQ(os::writeLine(full, "lost"), ENOSPC);
  close(full);

  std::array<int, 2> fds{};
  ASSERT_EQ(pipe(fds.data()), 0);
  close(fds[0]);
  EXPECT_EQ(os::writeLine(fds[1], "lost"), EPIPE);
  close(fds[1]);

  EXPECT_EQ(os::writeLine(fds[1], "lost"), EBADF);
}

TEST(Println, CarriesOnWhenStandardOutputFails) {
  const int saved = dup(STDOUT_FILENO);
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  dup2(full, STDOUT_FILENO);
  fmt::println("lost");
  dup2(saved, STDOUT_FILENO);
  close(full);
  close(saved);
  CapturedStdout out;
  fmt::println("after");
  EXPECT_EQ(out.take(), "after\n");
}

void ignoreSignal(int /*unused*/) {}

// A blocked write that a signal interrupts returns short or with EINTR; the
// rest of the line must still follow, complete and in order.
TEST(WriteLine, FinishesALineThatSignalsCutShort) {
  struct sigaction action {};
  action.sa_handler = ignoreSignal;  // no SA_RESTART: writes come back early
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

  std::array<int, 2> fds{};
  ASSERT_EQ(pipe(fds.data()), 0);
  std::string line(1 << 20, '\0');
  for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>('a' + i % 26);

  std::string received;
  std::thread reader([&] {
    std::array<char, 4096> buf{};
    for (ssize_t n; (n = read(fds[0], buf.data(), buf.size())) > 0;) {
      received.append(buf.data(), static_cast<size_t>(n));
      if (received.size() % 65536 < 4096) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  std::atomic<bool> done{false};
  const pthread_t writer = pthread_self();
  std::thread interrupter([&] {
    while (!done) {
      pthread_kill(writer, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });

  const int result = os::writeLine(fds[1], line);
  done = true;
  interrupter.join();
  close(fds[1]);
  reader.join();
  close(fds[0]);
  sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_EQ(result, 0);
  EXPECT_EQ(received.size(), line.size() + 1);
  EXPECT_TRUE(received == line + "\n");
}

}  // namespace
