// Fuzz target of kelvo-check's engine: one checking run, in-process, for
// each input, with the documents given as editor buffers.
//
// Input layout: byte 0 picks kelvo's options and checks left out, byte 1
// the sizes and the encoding setting; the rest is one or more files, each
// begun by the byte 30 and its name on one line, except the first, which
// is doc.txt when it has no such head. Slashes in names become
// underscores. The run happens in an empty private folder with a pipe as
// standard input that holds one byte; after each run the folder must still
// be empty, the byte unread and no descriptor left open.
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "checker/check.h"

namespace {

char work_dir[4096];
int home_fd = -1;
int stdin_writer = -1;

int entries(const char* path)
{
    DIR* d = opendir(path);
    if (d == nullptr)
        return -1;
    int n = 0;
    while (readdir(d) != nullptr)
        n++;
    closedir(d);
    return n;
}

void remove_work_dir()
{
    rmdir(work_dir);
}

// Standard input: a pipe holding one byte, its writer kept open.
void pipe_as_stdin()
{
    int fds[2];
    if (pipe(fds) != 0 || write(fds[1], "x", 1) != 1)
        abort();
    dup2(fds[0], 0);
    close(fds[0]);
    stdin_writer = fds[1];
}

std::string file_name(const std::string& head)
{
    std::string name = head.empty() ? "doc.txt" : head;
    for (char& c : name)
        if ((c & 0x7F) == '/' || c == 0)
            c = '_';
    return name;
}

// The files of the input: [30 name \n] text, ...; returns the first name.
std::string split_files(const uint8_t* data, size_t size, kc::RunOptions* o)
{
    std::string all(reinterpret_cast<const char*>(data), size), first;
    size_t at = 0;
    while (at <= all.size()) {
        size_t end = all.find('\x1e', at + 1);
        std::string part = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::string head;
        if (!part.empty() && part[0] == '\x1e') {
            size_t nl = part.find('\n');
            head = part.substr(1, nl == std::string::npos ? std::string::npos : nl - 1);
            part = nl == std::string::npos ? "" : part.substr(nl + 1);
        }
        std::string name = file_name(head);
        if (first.empty())
            first = name;
        o->overlays[name] = part;
        if (end == std::string::npos)
            break;
        at = end;
    }
    return first;
}

void add_options(uint8_t b, const std::string& doc, kc::RunOptions* o)
{
    static const char* const before[] = {"-M", "-I", "-R", "-D"};
    for (int i = 0; i < 4; ++i)
        if (b & (1 << i))
            o->args.push_back(before[i]);
    if (b & 16)
        o->args.push_back("-O2-3");
    o->args.push_back(doc);
    if (b & 32)
        o->args.push_back("-G");
    if (b & 64)
        o->args.push_back("-K");
    if (b & 128)
        o->disabled = {"long-word", "high-byte"};
    o->names = (b & 1) == 0;
}

void set_environment(uint8_t b)
{
    static const char* const pools[] = {nullptr, "2000", "65023", "7"};
    static const char* const pushbacks[] = {nullptr, "255", "32767", "x"};
    static const char* const encodings[] = {nullptr, "utf-8", "7bit", "latin-1"};
    const char* pool = pools[b & 3];
    const char* pushback = pushbacks[(b >> 2) & 3];
    const char* encoding = encodings[(b >> 4) & 3];
    pool ? setenv("KELVO_POOL", pool, 1) : unsetenv("KELVO_POOL");
    pushback ? setenv("KELVO_PUSHBACK", pushback, 1) : unsetenv("KELVO_PUSHBACK");
    encoding ? setenv("KELVO_ENCODING", encoding, 1) : unsetenv("KELVO_ENCODING");
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    pipe_as_stdin();
    const char* tmp = getenv("TMPDIR");
    snprintf(work_dir, sizeof work_dir, "%s/kelvo-check-fuzz-XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (!mkdtemp(work_dir)) {
        perror("mkdtemp");
        abort();
    }
    atexit(remove_work_dir);
    home_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || chdir(work_dir) != 0)
        return 0;
    kc::RunOptions o;
    std::string doc = split_files(data + 2, size - 2, &o);
    add_options(data[0], doc, &o);
    set_environment(data[1]);
    int open_before = entries("/proc/self/fd");
    kc::run_check(o);
    int unread = 0;
    if (entries(work_dir) != 2 || entries("/proc/self/fd") != open_before ||
        ioctl(0, FIONREAD, &unread) != 0 || unread != 1) {
        fprintf(stderr,
                "kelvo-check wrote a file, left a descriptor open or read standard input\n");
        abort();
    }
    if (home_fd >= 0 && fchdir(home_fd) != 0)
        abort();
    return 0;
}
