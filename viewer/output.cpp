// The files kelvo-view writes, beside their names until the preview is complete.
//
// They follow kelvo's rules, through the platform's files written beside
// (platform/beside.cpp): the new file is made in its target's folder with
// the target's owner and mode, a file that may not be written is refused,
// a file with other hard links or one that no new file may replace is
// given the new bytes and keeps its inode, and a signal that ends the
// program removes the new files first. The PNG pictures wait in one new
// folder until their number is known. A device or a pipe is written in place.
#include "viewer/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"

namespace kv {

namespace {

// Bytes an FdSink gathers before it writes them.
constexpr size_t SINK_BUFFER = 64 * 1024;

std::string why(const std::string& name, int error)
{
    return "cannot write " + name + ": " + std::strerror(error);
}

// Whether name is there and neither a regular file nor a folder (a device,
// a pipe), through symbolic links.
bool is_special_file(const std::string& name)
{
    struct stat st;
    return stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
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

const std::string* later_source_at(const std::string& name,
                                   const std::vector<std::string>& missing)
{
    for (const std::string& t : missing) {
        if (read_would_find(t.c_str(), name.c_str())) return &t;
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
    target_ = name;
    if (is_special_file(name)) {
        fd_ = ::open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    } else {
        fd_ = beside_make(name.c_str(), &entry_);
    }
    if (fd_ < 0) return why(name, errno);
    sink_ = std::make_unique<FdSink>(fd_, name);
    return "";
}

std::string BesideFile::commit()
{
    bool ok = sink_->flush();
    std::string problem = sink_->problem();
    if (close(fd_) != 0 && ok) problem = why(target_, errno);
    fd_ = -1;
    if (problem.empty() && entry_ >= 0 && !beside_finish(entry_, true))
        problem = why(target_, errno);
    entry_ = -1;
    discard();
    return problem;
}

void BesideFile::discard()
{
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (entry_ >= 0) beside_finish(entry_, false);
    entry_ = -1;
}

std::string PageFiles::open(const std::string& pattern)
{
    if (!beside_make_folder(png_name(pattern, 1, false).c_str(), &entry_))
        return why(pattern, errno);
    return "";
}

bool PageFiles::close_page()
{
    if (fd_ < 0) return problem_.empty();
    bool ok = sink_->flush();
    if (!ok) problem_ = sink_->problem();
    if (close(fd_) != 0 && ok) problem_ = why(name_, errno);
    fd_ = -1;
    return problem_.empty();
}

ByteSink* PageFiles::page(int index)
{
    if (!close_page()) return nullptr;
    name_ = "page " + std::to_string(index);
    fd_ = beside_page_open(entry_, index);
    if (fd_ < 0) {
        problem_ = why(name_, errno);
        return nullptr;
    }
    count_ = index;
    sink_ = std::make_unique<FdSink>(fd_, name_);
    return sink_.get();
}

const std::string& PageFiles::problem() const
{
    return problem_;
}

std::string PageFiles::commit(const std::vector<std::string>& names)
{
    if (!close_page()) return problem_;
    for (size_t i = 0; i < names.size() && static_cast<int>(i) < count_; ++i) {
        if (!beside_page_place(entry_, static_cast<int>(i) + 1, names[i].c_str()))
            return why(names[i], errno);
    }
    discard();
    return "";
}

void PageFiles::discard()
{
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (entry_ >= 0) beside_finish(entry_, false);
    entry_ = -1;
    count_ = 0;
}

}  // namespace kv
