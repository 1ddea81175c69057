// Files written beside their target: a new file takes the target's name, or gives it its bytes, at the end.
//
// The destinations of a run (the output file, the printer when it is a
// file), a diversion onto a file being read and kelvo-view's files are
// written to a new file, so that the old text stays readable while the run
// lasts. At the end the new file takes the target's name; a target that a
// new file may not replace (it has other hard links, it is another user's
// file in a folder with the sticky bit, or its folder takes no new file)
// is given the new file's bytes instead, and keeps its links, owner and
// mode. Such a copy waits while a stream still reads the target. A signal
// that ends the program removes every new file first.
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
#include "base/messages.h"

static_assert(BESIDE_PATH_SIZE >= PATH_MAX, "realpath writes up to PATH_MAX bytes");

struct Beside {
    volatile sig_atomic_t live;      // the new file or folder exists: a signal removes it
    volatile sig_atomic_t pages;     // a folder: its pages 1 to pages exist
    bool used;                       // the entry holds a target
    bool folder;                     // temp is a folder of numbered pages
    bool copy;                       // the target is given the bytes, not the name
    bool pending;                    // finished: the copy waits until no stream reads the target
    char target[BESIDE_PATH_SIZE];   // the file replaced, links resolved
    char temp[BESIDE_PATH_SIZE];     // the new file or folder
};
static Beside table[BESIDE_FILES];
// A copy into a target failed since the last end of a run.
static bool copy_failed = false;

// The new file's name: short, so that it fits wherever the target's name does.
static const char temp_name[] = "kelvo-XXXXXX";

// The signals that end the program by default, and what they did before
// the first new file was made.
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

// folder + "/" + number into out (BESIDE_PAGE_PATH_SIZE bytes), with
// nothing that a signal handler may not call.
static void page_path(char* out, const char* folder, int number)
{
    size_t n = std::strlen(folder);
    std::memcpy(out, folder, n);
    char digits[16];
    int k = 0;
    do
        digits[k++] = static_cast<char>('0' + number % 10);
    while ((number /= 10) > 0);
    out[n++] = '/';
    while (k > 0)
        out[n++] = digits[--k];
    out[n] = 0;
}

// Removes the new file, or the folder with its pages: async-signal-safe.
static void remove_temp(Beside* b)
{
    if (!b->folder) {
        unlink(b->temp);
        return;
    }
    static char page[BESIDE_PAGE_PATH_SIZE];
    for (int i = 1; i <= b->pages; i++) {
        page_path(page, b->temp, i);
        unlink(page);
    }
    rmdir(b->temp);
}

// Removes every new file, then lets the signal do what it did before:
// only async-signal-safe calls here.
static void remove_and_raise(int sig)
{
    int saved_errno = errno;
    for (Beside& b : table) {
        if (b.live)
            remove_temp(&b);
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

static bool any_live()
{
    for (const Beside& b : table) {
        if (b.live)
            return true;
    }
    return false;
}

void release_end_signals()
{
    if (!catching || any_live())
        return;
    for (int i = 0; i < END_SIGNALS; i++) {
        if (saved_actions[i].sa_handler != SIG_IGN)
            sigaction(end_signals[i], &saved_actions[i], nullptr);
    }
    catching = false;
}

// The file that writing path writes, as an absolute path with every link
// resolved: the real path of the file when it exists, else (after the
// links to nothing on the way, as an open that creates would follow them)
// the real path of its folder and the last component.
static bool canonical(const char* path, char* out)
{
    static char hop[2][BESIDE_PATH_SIZE];
    for (int i = 0; i < LINK_HOPS; i++) {
        if (realpath(path, out) != nullptr)
            return true;
        if (errno != ENOENT || !link_target(path, hop[i % 2], BESIDE_PATH_SIZE))
            break;
        path = hop[i % 2];
    }
    size_t len = std::strlen(path);
    if (errno != ENOENT || len == 0 || path[len - 1] == '/')
        return false;
    return resolve_not_there(path, out, BESIDE_PATH_SIZE);
}

// The new file's path in folder (its path up to and without the last slash).
static bool temp_in(const char* folder, size_t n, char* temp)
{
    if (n + 1 + sizeof temp_name > static_cast<size_t>(BESIDE_PATH_SIZE)) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(temp, folder, n);
    temp[n] = '/';
    std::memcpy(temp + n + 1, temp_name, sizeof temp_name);
    return true;
}

// The new file's path beside target.
static bool temp_path(const char* target, char* temp)
{
    const char* slash = std::strrchr(target, '/');
    return temp_in(target, static_cast<size_t>(slash - target), temp);
}

// The new file's path in the folder of temporary files (TMPDIR, else /tmp),
// for a target whose own folder takes no new file.
static bool temp_elsewhere(char* temp)
{
    const char* dir = env_value("TMPDIR");
    if (dir == nullptr || dir[0] != '/')
        dir = "/tmp";
    return temp_in(dir, std::strlen(dir), temp);
}

static int free_entry()
{
    for (int i = 0; i < BESIDE_FILES; i++) {
        if (!table[i].used)
            return i;
    }
    errno = EMFILE;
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

// Makes the new file (or folder) of entry b; signals wait while it is made
// and marked. A file returns its descriptor, a folder 0.
static int make_temp(Beside* b)
{
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    int fd = b->folder ? (mkdtemp(b->temp) != nullptr ? 0 : -1) : mkostemp(b->temp, O_CLOEXEC);
    int made_errno = errno;
    if (fd >= 0) {
        catch_end_signals();
        b->pages = 0;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        b->live = 1;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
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

// Whether the existing file target (st) must be given the new bytes
// rather than be replaced: other names would keep the old text, or the
// new file may not take its name.
static bool keeps_its_inode(const char* target, const struct stat& st)
{
    return st.st_nlink > 1 || !may_replace(target, st);
}

// A target that is there must be a regular file that may be written.
static bool refused(const char* target, const struct stat& st)
{
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return true;
    }
    return !writable(target);
}

// Makes the new file or folder of b beside its target (or, for an existing
// target whose folder takes no new file, among the temporary files, to be
// copied back); -1 with errno when there is none.
static int make_beside(Beside* b)
{
    struct stat st;
    bool exists = stat(b->target, &st) == 0;
    if (exists && refused(b->target, st))
        return -1;
    b->copy = !b->folder && exists && keeps_its_inode(b->target, st);
    if (!temp_path(b->target, b->temp))
        return -1;
    int fd = make_temp(b);
    bool folder_refused = errno == EACCES || errno == EPERM || errno == EROFS;
    if (fd < 0 && exists && folder_refused) {
        b->copy = true;
        if (!temp_elsewhere(b->temp))
            return -1;
        fd = make_temp(b);
    }
    if (fd >= 0 && !b->folder && !b->copy)
        take_over_mode(fd, exists ? &st : nullptr);
    return fd;
}

static int make_entry(const char* path, bool folder, int* entry)
{
    *entry = -1;
    int i = free_entry();
    if (i < 0)
        return -1;
    Beside* b = &table[i];
    b->folder = folder;
    b->pending = false;
    if (!canonical(path, b->target))
        return -1;
    int fd = make_beside(b);
    if (fd < 0)
        return -1;
    b->used = true;
    *entry = i;
    return fd;
}

int beside_make(const char* path, int* entry)
{
    return make_entry(path, false, entry);
}

bool beside_make_folder(const char* path, int* entry)
{
    return make_entry(path, true, entry) == 0;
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
    return beside_make(path, entry);
}

// The entry that holds a target, or nullptr for -1, a number out of the
// table or an entry already finished.
static Beside* held(int entry)
{
    if (entry < 0 || entry >= BESIDE_FILES || !table[entry].used || table[entry].pending)
        return nullptr;
    return &table[entry];
}

// Writes the bytes of the file from into the file to (emptied first, and
// created when create); false with errno when a step fails.
static bool copy_bytes(const char* from, const char* to, bool create)
{
    int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    int flags = O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC | (create ? O_CREAT : 0);
    int out = open(to, flags, 0666);
    bool ok = out >= 0;
    static unsigned char buf[STREAM_BUF_SIZE];
    for (ssize_t n; ok && (n = read(in, buf, sizeof buf)) != 0;) {
        if (n < 0)
            ok = errno == EINTR;
        else if (int error = write_all(out, buf, n); error != 0) {
            errno = error;
            ok = false;
        }
    }
    int copy_errno = errno;
    close(in);
    if (out >= 0 && close(out) != 0 && ok) {
        copy_errno = errno;
        ok = false;
    }
    errno = copy_errno;
    return ok;
}

// Gives the target the new file's bytes; on a failure the new file stays,
// and the message names it.
static bool copy_back(Beside* b)
{
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    bool ok = copy_bytes(b->temp, b->target, false);
    int copy_errno = errno;
    if (ok)
        unlink(b->temp);
    b->live = 0;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (!ok) {
        msg_outside(MSG_COPY_BACK_FAILED, b->target, std::strerror(copy_errno), b->temp);
        copy_failed = true;
    }
    errno = copy_errno;
    return ok;
}

// A copy of the same target that still waits is outdated by a newer text.
static void drop_pending(const char* target)
{
    for (Beside& b : table) {
        if (b.used && b.pending && std::strcmp(b.target, target) == 0) {
            unlink(b.temp);
            b.live = 0;
            b.used = b.pending = false;
        }
    }
}

bool beside_finish(int entry, bool take)
{
    Beside* b = held(entry);
    if (b == nullptr)
        return false;
    bool ok = true;
    if (b->live && b->folder) {
        remove_temp(b);
        b->live = 0;
    } else if (b->live && take && b->copy) {
        drop_pending(b->target);
        if (target_is_being_read(b->target)) {
            b->pending = true;
            return true;
        }
        ok = copy_back(b);
    } else if (b->live) {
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

void beside_copy_pending()
{
    for (Beside& b : table) {
        if (b.used && b.pending && !target_is_being_read(b.target)) {
            copy_back(&b);
            b.used = b.pending = false;
        }
    }
}

bool beside_end_run()
{
    beside_copy_pending();
    bool ok = !copy_failed;
    copy_failed = false;
    return ok;
}

int beside_page_open(int entry, int number)
{
    Beside* b = held(entry);
    if (b == nullptr || !b->folder || number < 1) {
        errno = EINVAL;
        return -1;
    }
    static char path[BESIDE_PAGE_PATH_SIZE];
    page_path(path, b->temp, number);
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    int made_errno = errno;
    if (fd >= 0 && number > b->pages)
        b->pages = number;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = made_errno;
    return fd;
}

// Gives page (a new file) the name of target, or its bytes when target
// keeps its inode or the page is elsewhere.
static bool place_page(const char* page, const char* target, bool copy)
{
    struct stat st;
    bool exists = stat(target, &st) == 0;
    if (exists && refused(target, st))
        return false;
    if (copy || (exists && keeps_its_inode(target, st)))
        return copy_bytes(page, target, true) && unlink(page) == 0;
    int fd = open(page, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        take_over_mode(fd, exists ? &st : nullptr);
        close(fd);
    }
    if (rename(page, target) == 0)
        return true;
    return errno == EXDEV && copy_bytes(page, target, true) && unlink(page) == 0;
}

bool beside_page_place(int entry, int number, const char* name)
{
    Beside* b = held(entry);
    static char target[BESIDE_PATH_SIZE];
    static char path[BESIDE_PAGE_PATH_SIZE];
    if (b == nullptr || !b->folder || number < 1 || number > b->pages) {
        errno = EINVAL;
        return false;
    }
    if (!canonical(name, target))
        return false;
    page_path(path, b->temp, number);
    return place_page(path, target, b->copy);
}

// Whether the canonical paths a and b name one folder and last components
// that the case-ignoring lookup takes for one another.
static bool same_place_but_case(const char* a, const char* b)
{
    const char* mine = std::strrchr(a, '/');
    const char* theirs = std::strrchr(b, '/');
    size_t folder = static_cast<size_t>(mine - a);
    return folder == static_cast<size_t>(theirs - b) && std::strncmp(a, b, folder) == 0 &&
        same_name_but_case(mine + 1, theirs + 1);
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
    return canonical(path, other) && same_place_but_case(b->target, other);
}

bool read_would_find(const char* read, const char* written)
{
    static char r[PATH_BUF_SIZE], w[PATH_BUF_SIZE];
    static char read_at[BESIDE_PATH_SIZE], written_at[BESIDE_PATH_SIZE];
    FileId id;
    bool last_missing;
    if (read_name_id(read, &id) || !resolve_name(read, r, sizeof r, &last_missing))
        return false;
    return written_name(written, w, sizeof w) && canonical(r, read_at) &&
        canonical(w, written_at) && same_place_but_case(read_at, written_at);
}
