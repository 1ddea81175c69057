// The files kelvo-view writes, beside their names until the preview is
// complete, and their removal when a signal ends the program first.
//
// kelvo's destinations are written beside by platform/beside.cpp, by the
// rules of a run: the owner kept, a file that may not be written refused,
// a file with other hard links or in a folder that takes no new file
// written in place, and the signals caught only while a run lasts. A
// preview's file follows rules of its own (the regular file replaced
// whenever its folder takes a new one, with its permissions), is made
// before the run and completed after it, and its PNG pictures wait in a
// folder of their own until their number is known; so it is kept here.
#include "viewer/output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace kv {

namespace {

// Bytes an FdSink gathers before it writes them.
constexpr size_t SINK_BUFFER = 64 * 1024;
const char* const BESIDE_NAME = "/.kelvo-view-XXXXXX";

// What a signal handler removes: the new file of a BesideFile, and the
// folder of a PageFiles with its pictures 1 to pages_made.
char beside_path[PATH_MAX];
char pages_path[PATH_MAX];
volatile sig_atomic_t beside_armed = 0, pages_armed = 0, pages_made = 0;

// The signals that end kelvo-view and on which its new files are removed:
// those on which kelvo removes its own.
constexpr int END_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// Holds the end signals back while it lives, so that a file is never made
// without the handler knowing it.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t ends;
        sigemptyset(&ends);
        for (int sig : END_SIGNALS) sigaddset(&ends, sig);
        sigprocmask(SIG_BLOCK, &ends, &old_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

void arm(char* slot, volatile sig_atomic_t* armed, const std::string& path)
{
    *armed = 0;
    if (path.size() >= PATH_MAX) return;
    std::memcpy(slot, path.c_str(), path.size() + 1);
    *armed = 1;
}

// path + "/" + number + ".png" into out, with nothing that a signal
// handler may not call.
void page_path(char* out, const char* folder, int number)
{
    size_t n = std::strlen(folder);
    std::memcpy(out, folder, n);
    char digits[16];
    int k = 0;
    do digits[k++] = static_cast<char>('0' + number % 10);
    while ((number /= 10) > 0);
    out[n++] = '/';
    while (k > 0) out[n++] = digits[--k];
    std::memcpy(out + n, ".png", 5);
}

void remove_and_end(int sig)
{
    if (beside_armed) unlink(beside_path);
    if (pages_armed) {
        static char page[PATH_MAX + 24];
        for (int i = 1; i <= pages_made; ++i) {
            page_path(page, pages_path, i);
            unlink(page);
        }
        rmdir(pages_path);
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

std::string why(const std::string& name, int error)
{
    return "cannot write " + name + ": " + std::strerror(error);
}

std::string folder_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that name stands for: the one a symbolic link names, when it
// exists; else name itself.
std::string resolved(const std::string& name)
{
    char* real = realpath(name.c_str(), nullptr);
    if (!real) return name;
    std::string path = real;
    std::free(real);
    return path;
}

mode_t new_file_mode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Gives the new file the permissions of the file it will replace, or
// those of a new file; false (with errno) when target is no regular file.
bool take_mode(int fd, const std::string& target)
{
    struct stat st;
    mode_t mode = new_file_mode();
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        mode = st.st_mode & 07777;
    }
    return fchmod(fd, mode) == 0;
}

bool is_special_file(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

}  // namespace

const ReadFile* source_at(const std::string& name, const std::vector<ReadFile>& read)
{
    struct stat st;
    if (stat(name.c_str(), &st) != 0) return nullptr;
    for (const ReadFile& f : read) {
        if (f.dev == static_cast<unsigned long long>(st.st_dev) &&
            f.ino == static_cast<unsigned long long>(st.st_ino))
            return &f;
    }
    return nullptr;
}

bool FdSink::write(const void* data, size_t n)
{
    if (!problem_.empty()) return false;
    buf_.append(static_cast<const char*>(data), n);
    return buf_.size() < SINK_BUFFER || flush();
}

bool FdSink::flush()
{
    if (!problem_.empty()) return false;
    int error = write_all(fd_, reinterpret_cast<const unsigned char*>(buf_.data()),
                          static_cast<long>(buf_.size()));
    buf_.clear();
    if (error != 0) problem_ = why(name_, error);
    return error == 0;
}

void FdSink::refuse(const std::string& reason)
{
    if (problem_.empty()) problem_ = reason;
    buf_.clear();
}

std::string BesideFile::open(const std::string& name)
{
    target_ = resolved(name);
    if (is_special_file(target_)) {
        fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0) return why(name, errno);
    } else {
        std::string temp = folder_of(target_) + BESIDE_NAME;
        SignalsHeld held;
        fd_ = mkostemp(&temp[0], O_CLOEXEC);
        if (fd_ < 0) return why(name, errno);
        temp_ = temp;
        arm(beside_path, &beside_armed, temp_);
        if (!take_mode(fd_, target_)) {
            std::string problem = why(name, errno);
            discard();
            return problem;
        }
    }
    sink_ = std::make_unique<FdSink>(fd_, name);
    return "";
}

std::string BesideFile::commit()
{
    bool ok = sink_->flush();
    std::string problem = sink_->problem();
    if (close(fd_) != 0 && ok) problem = why(target_, errno);
    fd_ = -1;
    if (problem.empty() && !temp_.empty() && rename(temp_.c_str(), target_.c_str()) != 0)
        problem = why(target_, errno);
    if (problem.empty()) temp_.clear();
    discard();
    return problem;
}

void BesideFile::discard()
{
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
    beside_armed = 0;
}

std::string PageFiles::open(const std::string& pattern)
{
    std::string folder = folder_of(resolved(png_name(pattern, 1, false))) + BESIDE_NAME;
    SignalsHeld held;
    if (!mkdtemp(&folder[0])) return why(pattern, errno);
    folder_ = folder;
    pages_made = 0;
    arm(pages_path, &pages_armed, folder_);
    return "";
}

bool PageFiles::close_page()
{
    if (fd_ < 0) return problem_.empty();
    bool ok = sink_->flush();
    if (!ok) problem_ = sink_->problem();
    if (close(fd_) != 0 && ok) problem_ = why(folder_, errno);
    fd_ = -1;
    return problem_.empty();
}

ByteSink* PageFiles::page(int index)
{
    if (!close_page()) return nullptr;
    static char path[PATH_MAX + 24];
    page_path(path, folder_.c_str(), index);
    SignalsHeld held;
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        problem_ = why(path, errno);
        return nullptr;
    }
    count_ = pages_made = index;
    sink_ = std::make_unique<FdSink>(fd_, path);
    return sink_.get();
}

const std::string& PageFiles::problem() const
{
    return problem_;
}

std::string PageFiles::commit(const std::vector<std::string>& names)
{
    if (!close_page()) return problem_;
    static char path[PATH_MAX + 24];
    for (size_t i = 0; i < names.size() && static_cast<int>(i) < count_; ++i) {
        std::string target = resolved(names[i]);
        page_path(path, folder_.c_str(), static_cast<int>(i) + 1);
        int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        bool ok = fd >= 0 && take_mode(fd, target);
        int error = errno;
        if (fd >= 0) close(fd);
        if (!ok || rename(path, target.c_str()) != 0) return why(names[i], ok ? errno : error);
    }
    discard();
    return "";
}

void PageFiles::discard()
{
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (folder_.empty()) return;
    static char path[PATH_MAX + 24];
    for (int i = 1; i <= count_; ++i) {
        page_path(path, folder_.c_str(), i);
        unlink(path);
    }
    rmdir(folder_.c_str());
    folder_.clear();
    count_ = 0;
    pages_armed = 0;
}

void remove_beside_files_on_signals()
{
    for (int sig : END_SIGNALS) {
        struct sigaction old;
        sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;
        struct sigaction sa = {};
        sa.sa_handler = remove_and_end;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

}  // namespace kv
