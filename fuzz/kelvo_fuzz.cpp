// Fuzz target: one whole formatter run, in-process, for each input.
//
// Input layout: byte 0 picks options around the document, byte 1 a page
// range, byte 2 the destinations, a few extra arguments and (its top three
// bits) the encoding the sources are read in and the charset of the output;
// the rest is the source document. Each run happens in a private temporary folder, which is
// emptied before every input, with standard input at its end (/dev/null), so
// keyboard input, prompts and the page pause never wait. The printer is never
// selected. Every byte that reads as a slash (seven-bit) is turned into an
// underscore, so that the names a document gives to diversions and included
// files always stay inside the private folder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/driver.h"

static char work_dir[4096];
static int home_fd = -1;

static void empty_work_dir() {
    DIR* d = opendir(work_dir);
    if (!d) return;
    while (struct dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        unlinkat(dirfd(d), e->d_name, 0);
        unlinkat(dirfd(d), e->d_name, AT_REMOVEDIR);
    }
    closedir(d);
}

static void remove_work_dir() {
    empty_work_dir();
    rmdir(work_dir);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) {
        dup2(null_fd, 0);
        close(null_fd);
    }
    const char* tmp = getenv("TMPDIR");
    snprintf(work_dir, sizeof work_dir, "%s/kelvo-fuzz-XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (!mkdtemp(work_dir)) {
        perror("mkdtemp");
        abort();
    }
    atexit(remove_work_dir);
    home_fd = open(".", O_RDONLY | O_DIRECTORY);
    unsetenv("KELVO_PRINTER");
    return 0;
}

// Writes the whole document (of any length) in pieces of one buffer full.
static bool write_document(const uint8_t* data, size_t size) {
    int fd = open("doc.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    static uint8_t buf[1 << 16];
    bool ok = true;
    for (size_t done = 0; ok && done < size;) {
        size_t n = size - done < sizeof buf ? size - done : sizeof buf;
        for (size_t i = 0; i < n; i++)
            buf[i] = (data[done + i] & 0x7f) == '/' ? '_' : data[done + i];
        ok = write(fd, buf, n) == (ssize_t)n;
        done += n;
    }
    close(fd);
    return ok;
}

// The argument list, built from the three leading bytes.
struct Args {
    char text[20][24];
    char* argv[21];
    int argc = 0;
    void add(const char* s) {
        snprintf(text[argc], sizeof text[argc], "%s", s);
        argv[argc] = text[argc];
        argc++;
        argv[argc] = nullptr;
    }
};

static void add_range(Args& a, uint8_t b) {
    char opt[24];
    int n = (b >> 2) & 7, m = n + ((b >> 5) & 7);
    switch (b & 3) {
    case 0: return;
    case 1: snprintf(opt, sizeof opt, "-O%d", n); break;
    case 2: snprintf(opt, sizeof opt, "-o%d-%d", n, m); break;
    default: snprintf(opt, sizeof opt, (b & 4) ? "-O-%d" : "-O%d-", m); break;
    }
    a.add(opt);
}

// The encoding and charset that the top three bits of b2 choose (none for 0).
static void add_encodings(Args& a, uint8_t b2) {
    static const char* const options[8][2] = {
        {nullptr, nullptr},
        {"--encoding=utf-8", nullptr},
        {"--encoding=cp437", nullptr},
        {"--encoding=utf-8", "--charset=cp437"},
        {"--charset=iso-8859-1", nullptr},
        {"--encoding=iso-8859-15", "--charset=utf-8"},
        {"--encoding=utf-8", "--charset=windows-1252"},
        {"--encoding=cp850", "--charset=cp437"},
    };
    for (const char* o : options[b2 >> 5])
        if (o) a.add(o);
}

static void build_args(Args& a, uint8_t b0, uint8_t b1, uint8_t b2) {
    a.add("kelvo");
    add_encodings(a, b2);
    if (b0 & 1) a.add("-M");
    if (b0 & 2) a.add("-S");
    add_range(a, b1);
    if (b2 & 8) a.add("-");
    a.add("doc.txt");
    if (b2 & 16) a.add("missing.txt");
    if (b0 & 64) a.add("-f");
    if (b2 & 4) a.add("DOC.TXT");
    if (b0 & 4) a.add("-I");
    if (b0 & 8) a.add("-R");
    if (b0 & 16) a.add("-D");
    if (b0 & 32) a.add("-G");
    if (b0 & 128) a.add("-K");
    static const char* const marks[4] = {nullptr, "+", "&out.lst", "+&out.lst"};
    if (b2 & 3) a.add(marks[b2 & 3]);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || chdir(work_dir) != 0) return 0;
    empty_work_dir();
    if (write_document(data + 3, size - 3)) {
        Args a;
        build_args(a, data[0], data[1], data[2]);
        kelvo_run(a.argc, a.argv);
    }
    if (home_fd >= 0 && fchdir(home_fd) != 0) abort();
    return 0;
}
