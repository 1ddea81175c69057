// Files written beside their target: a new file in the target's folder takes its name at the end.
//
// The destinations of a run (the output file, the printer when it is a
// file) and a diversion onto a file being read are written to a new file
// in the folder of the file they replace, so that the old text stays
// readable while the run lasts. The new file takes the target's name when
// its stream is closed; a signal that ends the program removes it first.
#include "platform/platform.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "base/limits.h"

static_assert(BESIDE_PATH_SIZE >= PATH_MAX, "realpath writes up to PATH_MAX bytes");

struct Beside {
    volatile sig_atomic_t live;      // the new file exists: a signal removes it
    bool used;                       // the entry holds a target
    char target[BESIDE_PATH_SIZE];   // the file replaced, links resolved
    char temp[BESIDE_PATH_SIZE];     // the new file; empty when written in place
};
static Beside table[BESIDE_FILES];

// The new file's name in the target's folder: short, so that it fits
// wherever the target's name does.
static const char temp_name[] = "kelvo-XXXXXX";

// The signals that end the program by default, and what they did before
// the first new file of the run was made.
static const int end_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};
constexpr int END_SIGNALS = static_cast<int>(sizeof end_signals / sizeof end_signals[0]);
static struct sigaction saved_actions[END_SIGNALS];
static bool catching = false;

void restore_saved_action(int sig, const int* signals, const struct sigaction* saved, int count)
{
    for (int i = 0; i < count; i++) {
        if (signals[i] == sig)
            sigaction(sig, &saved[i], nullptr);
    }
}

// Removes every new file, then lets the signal do what it did before:
// only async-signal-safe calls here.
static void remove_and_raise(int sig)
{
    int saved_errno = errno;
    for (Beside& b : table) {
        if (b.live)
            unlink(b.temp);
    }
    restore_saved_action(sig, end_signals, saved_actions, END_SIGNALS);
    raise(sig);   // blocked until this handler returns
    errno = saved_errno;
}

static void catch_end_signals()
{
    if (catching)
        return;
    for (int i = 0; i < END_SIGNALS; i++) {
        sigaction(end_signals[i], nullptr, &saved_actions[i]);
        if (saved_actions[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction sa = {};
        sa.sa_handler = remove_and_raise;
        sigfillset(&sa.sa_mask);
        sigaction(end_signals[i], &sa, nullptr);
    }
    catching = true;
}

void release_end_signals()
{
    if (!catching)
        return;
    for (int i = 0; i < END_SIGNALS; i++) {
        if (saved_actions[i].sa_handler != SIG_IGN)
            sigaction(end_signals[i], &saved_actions[i], nullptr);
    }
    catching = false;
}

// Appends s to out (size BESIDE_PATH_SIZE); false when it does not fit.
static bool append_path(char* out, const char* s)
{
    size_t len = std::strlen(out), n = std::strlen(s);
    if (len + n + 1 > static_cast<size_t>(BESIDE_PATH_SIZE))
        return false;
    std::memcpy(out + len, s, n + 1);
    return true;
}

// The file that writing path writes, as an absolute path with every link
// resolved: the real path of the file when it exists, else the real path
// of its folder and the last component.
static bool canonical(const char* path, char* out)
{
    if (realpath(path, out) != nullptr)
        return true;
    if (errno != ENOENT)
        return false;
    const char* slash = std::strrchr(path, '/');
    const char* last = slash != nullptr ? slash + 1 : path;
    static char folder[BESIDE_PATH_SIZE];
    size_t n = slash == nullptr ? 0 : slash == path ? 1 : static_cast<size_t>(slash - path);
    if (last[0] == 0 || n >= sizeof folder)
        return false;
    std::memcpy(folder, path, n);
    folder[n] = 0;
    if (realpath(n == 0 ? "." : folder, out) == nullptr)
        return false;
    return (std::strcmp(out, "/") == 0 || append_path(out, "/")) && append_path(out, last);
}

// The new file's path beside target.
static bool temp_path(const char* target, char* temp)
{
    const char* slash = std::strrchr(target, '/');
    size_t n = static_cast<size_t>(slash - target) + 1;
    if (n + sizeof temp_name > static_cast<size_t>(BESIDE_PATH_SIZE))
        return false;
    std::memcpy(temp, target, n);
    std::memcpy(temp + n, temp_name, sizeof temp_name);
    return true;
}

static int free_entry()
{
    for (int i = 0; i < BESIDE_FILES; i++) {
        if (!table[i].used)
            return i;
    }
    return -1;
}

// Gives the new file the owner and permissions of the target (st), or
// those a created file gets when there is none.
static void take_over_mode(int fd, const struct stat* st)
{
    if (st == nullptr) {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        return;
    }
    // Another user's file: the new one takes its group if it may, and stays ours.
    bool owned = fchown(fd, st->st_uid, st->st_gid) == 0 ||
        fchown(fd, static_cast<uid_t>(-1), st->st_gid) == 0;
    static_cast<void>(owned);
    fchmod(fd, st->st_mode & 07777);
}

// Makes the new file of entry b; signals wait while it is made and marked.
static int make_temp(Beside* b, const struct stat* st)
{
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    int fd = mkostemp(b->temp, O_CLOEXEC);
    int made_errno = errno;
    if (fd >= 0) {
        catch_end_signals();
        std::atomic_signal_fence(std::memory_order_seq_cst);
        b->live = 1;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (fd >= 0)
        take_over_mode(fd, st);
    errno = made_errno;
    return fd;
}

// Whether an existing target may be written at all (as opening it would tell).
static bool writable(const char* target)
{
    int fd = open(target, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

int beside_make(const char* path, int* entry)
{
    *entry = -1;
    int i = free_entry();
    if (i < 0) {
        errno = EMFILE;
        return -1;
    }
    Beside* b = &table[i];
    if (!canonical(path, b->target))
        return -1;
    if (!temp_path(b->target, b->temp)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    struct stat st;
    bool exists = stat(b->target, &st) == 0;
    if (exists && (!S_ISREG(st.st_mode) || !writable(b->target)))
        return -1;
    int fd = make_temp(b, exists ? &st : nullptr);
    if (fd < 0)
        return -1;
    b->used = true;
    *entry = i;
    return fd;
}

// Opens path in place (as before the files written beside) and records
// it as the entry's target: no new file, but the name is known.
static int open_in_place(const char* name, const char* path, int* entry)
{
    int fd = open_write_fd(name);
    int i = free_entry();
    if (fd < 0 || i < 0 || !canonical(path, table[i].target))
        return fd;
    table[i].temp[0] = 0;
    table[i].used = true;
    *entry = i;
    return fd;
}

// Whether a new file may take the name of the existing file path (st): in
// a folder with the sticky bit, only the owner of the file or of the
// folder may replace it.
static bool may_replace(const char* path, const struct stat& st)
{
    static char folder[BESIDE_PATH_SIZE];
    uid_t me = geteuid();
    if (me == 0 || st.st_uid == me || !canonical(path, folder))
        return true;
    char* slash = std::strrchr(folder, '/');
    slash[slash == folder ? 1 : 0] = 0;
    struct stat f;
    return stat(folder, &f) != 0 || (f.st_mode & S_ISVTX) == 0 || f.st_uid == me;
}

int open_destination_fd(const char* name, int* entry)
{
    *entry = -1;
    static char path[PATH_BUF_SIZE];
    if (!written_name(name, path, sizeof path))
        return -1;
    struct stat st;
    bool exists = stat(path, &st) == 0;
    if (exists ? !S_ISREG(st.st_mode) : lstat(path, &st) == 0)
        return open_write_fd(name);   // a device, a pipe, a link to nothing: as before
    // A file with other hard links is written in place, so that they all
    // keep showing one text.
    if (!exists || (st.st_nlink == 1 && may_replace(path, st))) {
        int fd = beside_make(path, entry);
        bool folder_refused = errno == EACCES || errno == EPERM;
        if (fd >= 0 || !folder_refused || (exists && !writable(path)))
            return fd;
    }
    return open_in_place(name, path, entry);
}

// The entry that holds a target, or nullptr for -1, a number out of the
// table or an entry already finished.
static Beside* held(int entry)
{
    if (entry < 0 || entry >= BESIDE_FILES || !table[entry].used)
        return nullptr;
    return &table[entry];
}

bool beside_finish(int entry, bool take)
{
    Beside* b = held(entry);
    if (b == nullptr)
        return false;
    bool ok = true;
    if (b->live) {
        ok = take && rename(b->temp, b->target) == 0;
        int rename_errno = errno;
        if (!ok)
            unlink(b->temp);
        errno = rename_errno;
        b->live = 0;
    }
    b->used = false;
    return ok;
}

bool beside_is_target(int entry, const char* name)
{
    const Beside* b = held(entry);
    if (b == nullptr)
        return false;
    static char path[PATH_BUF_SIZE];
    static char other[BESIDE_PATH_SIZE];
    if (!written_name(name, path, sizeof path))
        return false;
    struct stat a, t;
    if (stat(path, &a) == 0)
        return stat(b->target, &t) == 0 && a.st_dev == t.st_dev && a.st_ino == t.st_ino;
    // A name not there yet: the same folder and the same last component,
    // which the case-ignoring lookup would find once the target exists.
    if (!canonical(path, other))
        return false;
    const char* mine = std::strrchr(b->target, '/');
    const char* theirs = std::strrchr(other, '/');
    size_t folder = static_cast<size_t>(mine - b->target);
    return folder == static_cast<size_t>(theirs - other) &&
        std::strncmp(b->target, other, folder) == 0 && same_name_but_case(mine + 1, theirs + 1);
}
