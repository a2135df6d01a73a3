#include "support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <thread>

#include "platform/tasks.h"

namespace testing_support {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tarnel-test-XXXXXX";
  // mkdtemp replaces the six X's in place, so the pattern must be writable and becomes the path
  // only afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests may take permissions away; give them back so everything goes.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  // The iterator enters a directory when it advances, after the body has restored that directory's
  // permissions.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    // Setting permissions follows symlinks and could change a target outside this directory.
    if (!entry.is_symlink()) std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

CapturedStdout::CapturedStdout() {
  std::array<int, 2> fds{};
  if (pipe(fds.data()) != 0) throw std::runtime_error("pipe failed");
  saved_ = dup(STDOUT_FILENO);
  dup2(fds[1], STDOUT_FILENO);
  // Descriptor 1 must be the only write end kept here, or restoring it would not end the reader's
  // loop.
  close(fds[1]);
  reader_ = std::thread([this, readEnd = fds[0]] {
    std::array<char, 4096> buf{};
    for (ssize_t n; (n = read(readEnd, buf.data(), buf.size())) > 0;)
      received_.append(buf.data(), static_cast<size_t>(n));
    close(readEnd);
  });
}

std::string CapturedStdout::take() {
  // A negative `saved_` means the output was already taken, so the destructor can call this again.
  if (saved_ < 0) return {};
  dup2(saved_, STDOUT_FILENO);  // closes the pipe's last write end
  close(saved_);
  saved_ = -1;
  // The reader appends without a lock, so `received_` may be touched only after the join.
  reader_.join();
  return std::move(received_);
}

CapturedStdout::~CapturedStdout() { take(); }

bool operator==(const FileState& a, const FileState& b) {
  auto same = [](const timespec& x, const timespec& y) { return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec; };
  return a.exists == b.exists && a.size == b.size && same(a.modified, b.modified) && same(a.changed, b.changed) &&
         same(a.accessed, b.accessed) && a.bytes == b.bytes;
}

FileState snapshot(const std::string& path) {
  FileState s;
  struct stat st {};
  // lstat describes a symlink itself, not its target; if it fails, the snapshot says the file does
  // not exist.
  if (lstat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.size = st.st_size;
  s.modified = st.st_mtim;
  s.changed = st.st_ctim;
  // Looking into a directory reads it and may move its access time, so a
  // directory's is left out; its entries have snapshots of their own.
  if (!S_ISDIR(st.st_mode)) s.accessed = st.st_atim;
  if (S_ISREG(st.st_mode)) {
    // Reading would move the access time on filesystems that keep it
    // strictly; O_NOATIME keeps the snapshot from disturbing what it checks.
    const int fd = open(path.c_str(), O_RDONLY | O_NOATIME);
    if (fd >= 0) {
      std::array<char, 4096> buf{};
      for (ssize_t n; (n = read(fd, buf.data(), buf.size())) > 0;) s.bytes.append(buf.data(), static_cast<size_t>(n));
      close(fd);
    }
  }
  return s;
}

void PrintTo(const FileState& s, std::ostream* os) {
  if (!s.exists) {
    *os << "(no file)";
    return;
  }
  auto time = [](const timespec& t) { return std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec); };
  *os << s.bytes.size() << " bytes, size " << s.size << ", modified " << time(s.modified) << ", changed "
      << time(s.changed) << ", accessed " << time(s.accessed);
}

void makeDatabase(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
      sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (42);", nullptr, nullptr, nullptr) != SQLITE_OK) {
    // sqlite3_open can hand back a handle even when it fails, so it is closed on this path too.
    sqlite3_close(db);
    throw std::runtime_error("cannot make database " + path);
  }
  sqlite3_close(db);
}

std::vector<std::string> listDir(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  // Directory iteration has no set order, and tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

int threadsNamed(const std::string& name) {
  int n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    // A thread that ends during the walk leaves nothing to read and is not counted.
    if (std::getline(comm, line) && line == name) ++n;
  }
  return n;
}

namespace {
template <class Count>
bool waitFor(Count count, int expected) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The count is checked before the clock, so a condition already met returns without sleeping. A
  // count above the expected one keeps waiting as well.
  while (count() != expected) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
}  // namespace

bool waitForThreads(const std::string& name, int expected) {
  return waitFor([&] { return threadsNamed(name); }, expected);
}

bool letTasksStep() {
  // A probe task counts its steps. A round runs each task's step once, so by
  // the probe's second step a whole round has run since it was spawned, every
  // other task's step included.
  auto steps = std::make_shared<std::atomic<int>>(0);
  if (tasks::spawn("probe", [steps] { return ++*steps < 2; }) != 0) return false;
  for (int round = 1; round <= 2; ++round) {
    tasks::wake();
    if (!waitFor([&] { return std::min(steps->load(), round); }, round)) return false;
  }
  return true;
}

int openerTasks() { return letTasksStep() ? static_cast<int>(tasks::running("sql-opener")) : -1; }

bool waitForOpenerTasks(int expected) { return waitFor(openerTasks, expected); }

}  // namespace testing_support
