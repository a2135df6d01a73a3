#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <iosfwd>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// A fresh directory of the test's own, removed with everything in it.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Sends this process's standard output into a pipe until `take` hands back
// what was written and puts the old standard output back.
class CapturedStdout {
 public:
  CapturedStdout();
  CapturedStdout(const CapturedStdout&) = delete;
  CapturedStdout& operator=(const CapturedStdout&) = delete;
  ~CapturedStdout();
  std::string take();

 private:
  int saved_ = -1;
  std::string received_;
  std::thread reader_;  // drains the pipe, so no write ever waits for `take`
};

// What can be seen of a file from outside: whether it exists, its metadata
// and its bytes. Equal snapshots mean the file was neither made nor changed.
struct FileState {
  bool exists = false;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  timespec accessed{};
  std::string bytes;
  friend bool operator==(const FileState& a, const FileState& b);
};
FileState snapshot(const std::string& path);
void PrintTo(const FileState& s, std::ostream* os);

// Makes a small SQLite database with one table and one row.
void makeDatabase(const std::string& path);

// Names in the directory, sorted.
std::vector<std::string> listDir(const std::filesystem::path& dir);

// The number of this process's threads named `name`.
int threadsNamed(const std::string& name);

// Waits, a short while at most, until `expected` threads are named `name`.
bool waitForThreads(const std::string& name, int expected);

// The number of connection-opener tasks, one for each open database handle,
// counted once every task has taken a step since the call: a closed handle's
// task ends at its next step, not at once. -1 if the tasks did not step.
int openerTasks();

// Wakes the background tasks and waits, a short while at most, until each has
// taken a whole step since. Returns whether they did.
bool letTasksStep();

// Waits, a short while at most, until `expected` opener tasks are running:
// a closed handle's task ends soon after, not at once.
bool waitForOpenerTasks(int expected);

}  // namespace testing_support
