// The safety rules of a run: the folders a document may write (and, in a safe run, read), the diversions held in memory and the budgets.
#include "platform/safety.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/limits.h"
#include "base/messages.h"
#include "base/letter_case.h"
#include "platform/memory_file.h"
#include "platform/platform.h"
#include "platform/taps.h"

static_assert(PATH_BUF_SIZE >= PATH_MAX, "realpath writes up to PATH_MAX bytes");

static RunMode mode = MODE_DEFAULT;
static bool unattended = false;
static Refusal refusal = REFUSED_NONE;

void set_run_mode(RunMode m)
{
    mode = m;
}

RunMode run_mode()
{
    return mode;
}

void set_unattended(bool on)
{
    unattended = on;
}

bool budgets_hold()
{
    return mode == MODE_SAFE || (mode == MODE_DEFAULT && unattended);
}

Refusal last_refusal()
{
    return refusal;
}

void clear_refusal()
{
    refusal = REFUSED_NONE;
}

// Notes why an open is refused; errno tells the same as for a file that may not be touched.
static bool refuse(Refusal why)
{
    refusal = why;
    errno = EACCES;
    return false;
}

// ---- The folders of the run ----

static char folders[RUN_FOLDERS][PATH_BUF_SIZE];
static int folder_count = 0;
// Whether a run has given its folders: outside a run nothing is confined.
static bool confining = false;

// Adds the folder path resolved, once; a folder past the table is left out.
static void add_folder(const char* path)
{
    static char real[PATH_BUF_SIZE];
    if (folder_count >= RUN_FOLDERS || realpath(path, real) == nullptr)
        return;
    for (int i = 0; i < folder_count; i++) {
        if (std::strcmp(folders[i], real) == 0)
            return;
    }
    std::strcpy(folders[folder_count++], real);
}

// Adds the folder that holds the file path ("." for a bare name).
static void add_folder_of(const char* path)
{
    static char folder[PATH_BUF_SIZE];
    if (folder_of(path, folder, sizeof folder))
        add_folder(folder);
}

void begin_run_folders()
{
    confining = true;
    folder_count = 0;
    add_folder(".");
}

void add_source_folder(const char* name)
{
    static char path[PATH_BUF_SIZE], real[PATH_BUF_SIZE];
    bool last_missing = false;
    if (!resolve_name(name, path, sizeof path, &last_missing))
        return;
    add_folder_of(path);
    if (!last_missing && realpath(path, real) != nullptr)
        add_folder_of(real);
}

bool inside_run_folders(const char* path)
{
    if (std::strcmp(path, "/dev/null") == 0)
        return true;
    for (int i = 0; i < folder_count; i++) {
        size_t n = std::strlen(folders[i]);
        if (n == 1 && folders[i][0] == '/')
            return path[0] == '/';
        if (std::strncmp(path, folders[i], n) == 0 && (path[n] == 0 || path[n] == '/'))
            return true;
    }
    return false;
}

// ---- Where a file written under a name would be ----

// Where a file written under name would be, resolved (the case-ignoring
// match first, then links, dangling ones too, and ".."), into out
// (PATH_BUF_SIZE bytes); false when no such path can be found, so that the
// open fails as it would anyway.
static bool write_target(const char* name, char* out)
{
    static char path[2][PATH_BUF_SIZE];
    if (!written_name(name, path[0], PATH_BUF_SIZE))
        return false;
    const char* at = path[0];
    for (int hop = 0; hop < LINK_HOPS; hop++) {
        if (realpath(at, out) != nullptr)
            return true;
        char* next = path[(hop + 1) % 2];
        if (!link_target(at, next, PATH_BUF_SIZE))
            return resolve_not_there(at, out, PATH_BUF_SIZE);
        at = next;
    }
    return false;
}

bool write_allowed(const char* name)
{
    static char target[PATH_BUF_SIZE];
    if (!confining || mode == MODE_UNSAFE || !write_target(name, target) ||
        inside_run_folders(target))
        return true;
    return refuse(REFUSED_OUTSIDE);
}

// ---- What a .SO may read ----

static bool is_dev_null(const struct stat& st)
{
    struct stat null_st;
    return S_ISCHR(st.st_mode) && stat("/dev/null", &null_st) == 0 && st.st_rdev == null_st.st_rdev;
}

// Whether the file st describes is one that the run writes: the standard
// output, the message stream, the printer or a stream being written.
// Whether path leads to the file id.
static bool names_file(const char* path, FileId id)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return false;
    FileId f = file_id_of(st);
    return f.dev == id.dev && f.ino == id.ino;
}

static bool is_run_output(const struct stat& st)
{
    FileId id = file_id_of(st);
    // The descriptor, and the file its name in /proc leads to: the same on
    // Linux; the WebAssembly build under node finds the process's own stream
    // only through the name.
    return fd_is_file(1, id) || fd_is_file(2, id) || names_file("/proc/self/fd/1", id) ||
        names_file("/proc/self/fd/2", id) || sink_writes(id) || stream_writes(id);
}

// Whether the file open on fd lies in a folder of the run, judged on the
// path the system gives for the descriptor.
static bool opened_inside(int fd)
{
    static char link[32], path[PATH_BUF_SIZE];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return false;
    path[n] = 0;
    return path[0] == '/' && inside_run_folders(path);
}

int included_open_flags()
{
    bool strict = mode == MODE_SAFE || budgets_hold();
    return O_RDONLY | O_CLOEXEC | (strict ? O_NONBLOCK : 0);
}

// The verdict on fd, which a .SO opened with included_open_flags.
static bool judge_included(int fd)
{
    struct stat st;
    if (mode == MODE_UNSAFE || fstat(fd, &st) != 0)
        return true;
    // A folder is left to the open, which fails on it as it always has.
    bool plain = S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || is_dev_null(st);
    if (!plain && (mode == MODE_SAFE || budgets_hold()))
        return refuse(REFUSED_NOT_REGULAR);
    if (!plain && is_run_output(st))
        return refuse(REFUSED_OWN_OUTPUT);
    if (mode == MODE_SAFE && S_ISREG(st.st_mode) && !opened_inside(fd))
        return refuse(REFUSED_OUTSIDE);
    return true;
}

bool included_read_allowed(int fd)
{
    if (!judge_included(fd)) {
        close(fd);
        return false;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) != 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return true;
}

// ---- Diversions held in memory in a safe run ----

struct Held {
    int fd;                       // -1: entry free
    char key[OUTSIDE_NAME_SIZE];  // the name in upper case
};
static Held held[HELD_FILES] = {};
static bool held_ready = false;

static void ready_held()
{
    if (held_ready)
        return;
    for (Held& h : held)
        h.fd = -1;
    held_ready = true;
}

// The entry held under key, or the first free one (nullptr when full) when !found.
static Held* find_held(const char* key, bool free_one)
{
    ready_held();
    Held* spare = nullptr;
    for (Held& h : held) {
        if (h.fd >= 0 && std::strcmp(h.key, key) == 0)
            return &h;
        if (h.fd < 0 && spare == nullptr)
            spare = &h;
    }
    return free_one ? spare : nullptr;
}

// A new file in memory under key, taking the place of the one held there.
static int hold_new(const char* name, const char* key)
{
    if (!file_could_write(name))
        return -1;
    Held* h = find_held(key, true);
    if (h == nullptr) {
        refuse(REFUSED_HELD_FULL);
        return -1;
    }
    int fd = memory_file_create(key);
    int kept = fd < 0 ? -1 : memory_file_reopen(fd);
    if (kept < 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    if (h->fd >= 0)
        close(h->fd);
    h->fd = kept;
    std::strcpy(h->key, key);
    return fd;
}

int held_open(const char* name, bool writing)
{
    static char key[OUTSIDE_NAME_SIZE];
    if (mode != MODE_SAFE || std::strlen(name) >= sizeof key)
        return OPEN_NOT_TAKEN;
    std::strcpy(key, name);
    upcase(key);
    if (writing)
        return hold_new(name, key);
    Held* h = find_held(key, false);
    if (h == nullptr)
        return OPEN_NOT_TAKEN;
    return memory_file_reopen(h->fd);
}

void release_held()
{
    ready_held();
    for (Held& h : held) {
        if (h.fd >= 0)
            close(h.fd);
        h.fd = -1;
    }
}

// ---- Budgets ----

static int time_budget = TIME_BUDGET;
static int diversion_budget = DIVERSION_BUDGET;
static int message_budget = MESSAGE_BUDGET;
static bool holding = false;
static struct timespec started;
static int lines_unlooked = 0;
static long diverted = 0;
static const char* kinds[MESSAGE_KINDS];
static int kind_counts[MESSAGE_KINDS];
static int kinds_used = 0;

void set_time_budget(int seconds)
{
    time_budget = seconds;
}

void set_diversion_budget(int kib)
{
    diversion_budget = kib;
}

void set_message_budget(int count)
{
    message_budget = count;
}

void start_budgets()
{
    holding = budgets_hold();
    lines_unlooked = 0;
    diverted = 0;
    kinds_used = 0;
    clock_gettime(CLOCK_MONOTONIC, &started);
}

void end_run_rules()
{
    holding = false;
    confining = false;
    mode = MODE_DEFAULT;
}

// Ends the run past a budget; the budgets stop holding first, so that the
// message itself is not counted.
[[noreturn]] static void stop(const char* fmt, int value)
{
    holding = false;
    msg(fmt, value);
    plat_exit(1);
}

void check_time_budget()
{
    if (!holding || ++lines_unlooked < TIME_CHECK_LINES)
        return;
    lines_unlooked = 0;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long ms = (now.tv_sec - started.tv_sec) * 1000L + (now.tv_nsec - started.tv_nsec) / 1000000L;
    if (ms >= time_budget * 1000L)
        stop(MSG_STOPPED_TIME, time_budget);
}

void charge_diverted(long bytes)
{
    if (!holding)
        return;
    diverted += bytes;
    if (diverted > diversion_budget * 1024L)
        stop(MSG_STOPPED_DIVERTED, diversion_budget);
}

void count_message(const char* fmt)
{
    if (!holding)
        return;
    int i = 0;
    while (i < kinds_used && kinds[i] != fmt)
        i++;
    if (i == kinds_used) {
        if (kinds_used == MESSAGE_KINDS)
            return;
        kinds[kinds_used] = fmt;
        kind_counts[kinds_used++] = 0;
    }
    if (++kind_counts[i] > message_budget)
        stop(MSG_STOPPED_MESSAGES, message_budget);
}
