// Arbitrary bytes as paths for the open check and for sequences of model
// operations, checked against what each must do.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "main.h"
#include "sqlite_model.h"

namespace {

// Takes a length byte and that many bytes (or what is left) as one path.
std::string_view takePath(std::span<const std::uint8_t>& input) {
  if (input.empty()) return {};
  const std::size_t length = std::min<std::size_t>(input.front(), input.size() - 1);
  const std::string_view path(reinterpret_cast<const char*>(input.data() + 1), length);
  input = input.subspan(length + 1);
  return path;
}

void require(bool holds) {
  if (!holds) std::abort();
}

// What the model must look like: its flag, and the handle it holds, if any.
struct Expected {
  bool isOpen = false;
  std::optional<std::string> handleOn;  // the data source of the handle in `db`
  bool handleClosed = false;
};

void check(const tarnel::model& m, const Expected& e) {
  require(m.isOpen == e.isOpen);
  require(static_cast<bool>(m.db) == e.handleOn.has_value());
  if (m.db) {
    require(m.db->dataSourceName() == *e.handleOn);
    require(m.db->closed() == e.handleClosed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  tarnel::startLibraries();
  // A passing check writes nothing; anything it did write should not flood
  // the fuzzer's own output.
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  close(null);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> input(data, size);
  tarnel::model m;
  Expected e;
  while (!input.empty()) {
    const std::uint8_t op = input.front() % 3;
    input = input.subspan(1);
    if (op == 0) {
      require(tarnel::canOpenDB(takePath(input)));
    } else if (op == 1) {
      const std::string_view path = takePath(input);
      require(!m.Open(path));  // the driver is registered: never an error
      if (!e.isOpen) e = {true, std::string(path), false};
    } else {
      m.Close();
      if (e.isOpen) e = {false, e.handleOn, true};
    }
    check(m, e);
  }
  return 0;
}
