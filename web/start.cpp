// The start of every WebAssembly program: the mask of new files' modes.
#include <sys/stat.h>

#include <emscripten.h>

namespace {

// The process's mask under node; elsewhere the usual 022 (the C library's
// own starts at 0777, which would make every new file unreadable).
EM_JS(int, host_umask, (), {
    if (typeof process !== "undefined" && process.umask) return process.umask();
    return 18;
});

const bool masked = (umask(static_cast<mode_t>(host_umask())), true);

}  // namespace
