#include "platform/dl.h"

// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the linker's --wrap gives.
void* __wrap_dlopen(const char* /*file*/, int /*mode*/) noexcept { return nullptr; }
