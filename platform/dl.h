#pragma once

// Dynamic loading, in the statically linked programs. A static program cannot
// load a shared object soundly: the object would bring in the machine's own C
// library beside the one linked in. So their link sends every call of dlopen
// here (`--wrap=dlopen`), and it refuses. Its one caller is SQLite's extension
// loader, which then reports that it cannot open the library; tarnel never
// loads an extension. With no call of glibc's dlopen left in them, their link
// has no cause for its warning about one either.
extern "C" {

// Loads nothing: always returns no handle.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the linker's --wrap gives.
void* __wrap_dlopen(const char* file, int mode) noexcept;
}
