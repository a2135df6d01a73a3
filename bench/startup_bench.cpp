// Times whole process starts: tarnel on a database, on no argument, on a
// sparse file and on a missing path, against /bin/true (the floor of any
// process start) and the SQLite shell. Each command is run from fork to wait4,
// the commands taking turns so that drift of the machine hits them all alike.
// The peak resident memory is the kernel's count for the child (wait4).
// It reports medians and asserts nothing.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int defaultRuns = 200;
// Rounds not counted: they bring the binaries and the files into the page cache.
constexpr int warmupRounds = 10;
constexpr off_t sparseSize = off_t{8} << 30;

struct Command {
  std::string label;
  std::vector<std::string> args;
  int exitStatus = 0;
  std::vector<double> wallMicros{};
  std::vector<long> peakKiB{};
};

struct Sample {
  double wallMicros = 0;
  long peakKiB = 0;
};

// Removes the scratch directory however main returns.
struct ScratchDir {
  std::string path;
  ScratchDir() = default;
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

double seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9; }

// One run: fork, exec with the standard streams on /dev/null, reap. Empty if
// the child could not be started or did not exit with the status expected.
std::optional<Sample> runOnce(Command& command, int devNull) {
  std::vector<char*> argv;
  for (auto& arg : command.args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  timespec start{};
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != command.exitStatus) return std::nullopt;
  return Sample{(seconds(end) - seconds(start)) * 1e6, usage.ru_maxrss};
}

template <typename T>
double median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  if (values.size() % 2 == 1) return static_cast<double>(values[mid]);
  return (static_cast<double>(values[mid - 1]) + static_cast<double>(values[mid])) / 2;
}

// The SQLite shell as found on PATH, resolved here so that the search is not
// timed; empty if there is none.
std::string findOnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
    if (dir.empty()) continue;
    std::string candidate = std::string(dir) + "/" + std::string(name);
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Made in a child of its own: SQLite's heap would otherwise be copied into
// every timed child and raise the floor of the peaks.
bool makeDatabase(const std::string& path) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK)
      rc = sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) std::fprintf(stderr, "startup_bench: cannot make %s: %s\n", path.c_str(), sqlite3_errstr(rc));
    sqlite3_close(db);
    _exit(rc == SQLITE_OK ? 0 : 1);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool makeSparseFile(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  const bool ok = fd >= 0 && ftruncate(fd, sparseSize) == 0;
  if (!ok) std::fprintf(stderr, "startup_bench: cannot make %s: %s\n", path.c_str(), std::strerror(errno));
  if (fd >= 0) close(fd);
  return ok;
}

int usage() {
  std::fprintf(stderr, "usage: startup_bench [--runs N] [--tarnel PATH]\n");
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  int runs = defaultRuns;
  std::string tarnel = TARNEL_PROGRAM;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return usage();
    const std::string_view value = argv[++i];
    if (arg == "--runs") {
      const auto [end, err] = std::from_chars(value.data(), value.data() + value.size(), runs);
      if (err != std::errc{} || end != value.data() + value.size() || runs < 1) return usage();
    } else if (arg == "--tarnel") {
      tarnel = value;
    } else {
      return usage();
    }
  }

  ScratchDir scratch;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/startup_bench.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "startup_bench: cannot make a directory from %s: %s\n", pattern.c_str(), std::strerror(errno));
    return 1;
  }
  scratch.path = pattern;
  const std::string file = scratch.path + "/one_row.db";
  const std::string sparse = scratch.path + "/sparse_8GiB.db";
  const std::string missing = scratch.path + "/missing.db";
  if (!makeDatabase(file) || !makeSparseFile(sparse)) return 1;

  const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devNull < 0) {
    std::fprintf(stderr, "startup_bench: cannot open /dev/null: %s\n", std::strerror(errno));
    return 1;
  }

  // /bin/true first: the ratios are taken to it.
  std::vector<Command> commands;
  commands.push_back({"/bin/true", {"/bin/true"}});
  const std::size_t fileRow = commands.size();
  commands.push_back({"tarnel FILE", {tarnel, file}});
  commands.push_back({"tarnel", {tarnel}});
  commands.push_back({"tarnel SPARSE (8 GiB)", {tarnel, sparse}});
  commands.push_back({"tarnel MISSING", {tarnel, missing}});
  const std::string shell = findOnPath("sqlite3");
  const std::size_t shellRow = commands.size();
  if (!shell.empty()) commands.push_back({"sqlite3 FILE .quit", {shell, file, ".quit"}});
  // The floor of the method: the same child, whose exec fails. A child's peak
  // counts the pages it was forked with and those it touched before exec, so
  // no command reads below this row.
  commands.push_back({"(exec fails)", {scratch.path + "/no-such-program"}, 127});
  // Room for every sample now, so that the heap the children are forked
  // with does not grow while they run.
  for (auto& command : commands) {
    command.wallMicros.reserve(static_cast<std::size_t>(runs));
    command.peakKiB.reserve(static_cast<std::size_t>(runs));
  }

  // Every round runs each command once, in an order of its own: a run can
  // still be paying for the teardown of the one before it, so no command may
  // always follow the same one. The seed is fixed: reruns use the same orders.
  std::vector<std::size_t> order(commands.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::mt19937 shuffler(1);
  for (int round = 0; round < warmupRounds + runs; ++round) {
    std::shuffle(order.begin(), order.end(), shuffler);
    for (const std::size_t index : order) {
      auto& command = commands[index];
      const auto sample = runOnce(command, devNull);
      if (!sample) {
        std::fprintf(stderr, "startup_bench: %s did not run to exit status %d\n", command.label.c_str(),
                     command.exitStatus);
        close(devNull);
        return 1;
      }
      if (round < warmupRounds) continue;
      command.wallMicros.push_back(sample->wallMicros);
      command.peakKiB.push_back(sample->peakKiB);
    }
  }
  close(devNull);

  std::printf("%d runs of each command, interleaved in shuffled rounds, after %d warm-up rounds; tarnel: %s\n", runs,
              warmupRounds, tarnel.c_str());
  std::printf("%-22s %12s %8s %14s %8s\n", "command", "median wall", "/true", "median peak", "/true");
  const double trueWall = median(commands.front().wallMicros);
  const double truePeak = median(commands.front().peakKiB);
  for (const auto& command : commands) {
    const double wall = median(command.wallMicros);
    const double peak = median(command.peakKiB);
    std::printf("%-22s %9.1f us %7.2fx %10.0f KiB %7.2fx\n", command.label.c_str(), wall, wall / trueWall, peak,
                peak / truePeak);
  }
  if (shell.empty()) {
    std::printf("sqlite3 FILE .quit: skipped, no sqlite3 on PATH (Debian package sqlite3)\n");
  } else {
    std::printf("tarnel FILE / sqlite3 FILE .quit, median wall: %.2fx\n",
                median(commands[fileRow].wallMicros) / median(commands[shellRow].wallMicros));
  }
  std::printf("No peak reads below the (exec fails) row: a child starts with the pages it was forked with.\n");
  return 0;
}
