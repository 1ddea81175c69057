// Fault injection for the tests, loaded with LD_PRELOAD: short reads, read
// errors and a console that is not always ready, as the environment asks.
//
//   KELVO_SHIM_READ_MAX=N    every read() returns at most 1, 2, ... N, 1, ...
//                            bytes (the count goes round on each call)
//   KELVO_SHIM_EIO_FILE=S    a read() of a file whose path ends in S fails
//   KELVO_SHIM_EIO_AFTER=N     with EIO when it would reach beyond its first N
//                            bytes (default 0): a spot that cannot be read
//   KELVO_SHIM_EAGAIN=N      on standard output, every other write() fails with
//                            EAGAIN and the others take at most N bytes
//   KELVO_SHIM_FULL_AFTER=N  the write()s to the files written beside (their names
//                            begin with kelvo-) write N bytes in all, a write
//                            that would go beyond them short, and then fail
//                            with ENOSPC: a full disk that they share
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using ReadFn = ssize_t (*)(int, void*, size_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);

long env_number(const char* name, long fallback)
{
    const char* v = std::getenv(name);
    return v != nullptr && *v != 0 ? std::strtol(v, nullptr, 10) : fallback;
}

// The path of the file open on fd, into path (PATH_MAX bytes); its length or -1.
ssize_t path_of(int fd, char* path)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, PATH_MAX - 1);
    if (n >= 0)
        path[n] = 0;
    return n;
}

bool path_ends_in(int fd, const char* suffix)
{
    char path[PATH_MAX];
    ssize_t n = path_of(fd, path);
    size_t k = std::strlen(suffix);
    return n >= 0 && static_cast<size_t>(n) >= k && std::strcmp(path + n - k, suffix) == 0;
}

bool written_beside(int fd)
{
    char path[PATH_MAX];
    if (path_of(fd, path) < 0)
        return false;
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr && std::strncmp(slash + 1, "kelvo-", 6) == 0;
}

constexpr int TRACKED_FDS = 1024;
long bytes_read[TRACKED_FDS];
long beside_written = 0;   // by all files written beside: one disk
long read_calls = 0;
long write_calls = 0;

}  // namespace

extern "C" ssize_t read(int fd, void* buf, size_t count)
{
    static ReadFn real = reinterpret_cast<ReadFn>(dlsym(RTLD_NEXT, "read"));
    const char* eio_file = std::getenv("KELVO_SHIM_EIO_FILE");
    if (eio_file != nullptr && fd >= 0 && fd < TRACKED_FDS && path_ends_in(fd, eio_file) &&
        bytes_read[fd] + static_cast<long>(count) > env_number("KELVO_SHIM_EIO_AFTER", 0)) {
        errno = EIO;
        return -1;
    }
    long most = env_number("KELVO_SHIM_READ_MAX", 0);
    if (most > 0 && count > 0) {
        size_t k = static_cast<size_t>(read_calls++ % most + 1);
        count = k < count ? k : count;
    }
    ssize_t n = real(fd, buf, count);
    if (n > 0 && fd >= 0 && fd < TRACKED_FDS)
        bytes_read[fd] += n;
    return n;
}

extern "C" ssize_t write(int fd, const void* buf, size_t count)
{
    static WriteFn real = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    long most = env_number("KELVO_SHIM_EAGAIN", 0);
    if (fd == 1 && most > 0 && count > 0) {
        if (write_calls++ % 2 == 0) {
            errno = EAGAIN;
            return -1;
        }
        count = static_cast<size_t>(most) < count ? static_cast<size_t>(most) : count;
    }
    long full = env_number("KELVO_SHIM_FULL_AFTER", -1);
    if (full >= 0 && fd > 2 && fd < TRACKED_FDS && written_beside(fd)) {
        if (beside_written >= full) {
            errno = ENOSPC;
            return -1;
        }
        size_t left = static_cast<size_t>(full - beside_written);
        ssize_t n = real(fd, buf, count < left ? count : left);
        beside_written += n > 0 ? n : 0;
        return n;
    }
    return real(fd, buf, count);
}
