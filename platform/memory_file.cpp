// Files held in memory only, made and reopened for this system.
//
// On Linux a memfd, reopened through /proc. In the WebAssembly build a file
// of the in-memory file system (under node, a temporary file) that is
// unlinked at once and reopened through its node.
#include "platform/memory_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// A new stream on the file behind fd, read only, at its start: on the file
// system in memory a stream on the same node; under node's own file system
// the descriptor of the process reopened by its name in /proc.
EM_JS(int, reopen_stream, (int fd), {
    try {
        var s = FS.getStream(fd);
        if (!s) return -8;
        if (s.nfd !== undefined && !s.stream_ops)
            return FS.open("/proc/self/fd/" + s.nfd, 0).fd;
        return FS.createStream({node : s.node, path : s.path, flags : 0, seekable : true,
                                position : 0, stream_ops : s.stream_ops, ungotten : [],
                                error : false}).fd;
    } catch (e) {
        return -(e.errno || 5);
    }
});

int memory_file_create(const char*)
{
    const char* dir = std::getenv("TMPDIR");
    char path[PATH_MAX];
    std::snprintf(path, sizeof path, "%s/kelvo-memory-XXXXXX", dir && *dir ? dir : "/tmp");
    int fd = mkostemp(path, O_CLOEXEC);
    if (fd >= 0) unlink(path);
    return fd;
}

int memory_file_reopen(int fd)
{
    int r = reopen_stream(fd);
    if (r >= 0) return r;
    errno = -r;
    return -1;
}

#else
#include <sys/mman.h>

int memory_file_create(const char* name)
{
    return memfd_create(name, MFD_CLOEXEC);
}

int memory_file_reopen(int fd)
{
    char path[PATH_MAX];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return open(path, O_RDONLY | O_CLOEXEC);
}
#endif
