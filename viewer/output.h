// The files kelvo-view writes: each is written beside its name and takes
// the name when the preview is complete, so that a failed or refused
// preview leaves what stood there before.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "viewer/render.h"

namespace kv {

// A file that the formatter read, by the path it was found at, and its
// device and inode.
struct ReadFile {
    std::string path;
    unsigned long long dev = 0, ino = 0;
};

// The file among read that name is (the same device and inode, through
// symbolic links), or null.
const ReadFile* source_at(const std::string& name, const std::vector<ReadFile>& read);

// The name among missing (names a run looked for to read, and found no file
// at) that would find the file name once it is written, as the next run
// would, the case of letters ignored; or null.
const std::string* later_source_at(const std::string& name,
                                   const std::vector<std::string>& missing);

// Bytes to a descriptor, buffered, written to their end as kelvo's console
// writes them: a short write is continued, EINTR retried, a descriptor
// that is not ready waited for.
class FdSink : public ByteSink {
public:
    FdSink(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    bool write(const void* data, size_t n) override;
    bool flush();
    // Every later write fails, with why as the problem.
    void refuse(const std::string& why);
    // An empty string, or what went wrong: "cannot write NAME: why".
    const std::string& problem() const { return problem_; }

private:
    int fd_;
    std::string name_, problem_;
    std::string buf_;
};

// The one output file of a preview, written beside its target by kelvo's
// rules (platform.h: beside_make) and put in place by commit(); a device
// or a pipe is written in place.
class BesideFile {
public:
    BesideFile() = default;
    BesideFile(const BesideFile&) = delete;
    BesideFile& operator=(const BesideFile&) = delete;
    ~BesideFile() { discard(); }
    // An empty string, or why the file cannot be made.
    std::string open(const std::string& name);
    FdSink& sink() { return *sink_; }
    const std::string& target() const { return target_; }
    // Writes out the rest and puts the file in place; an empty string, or
    // what went wrong (the new file is then removed, or kept and named when
    // the copy into the target failed).
    std::string commit();
    void discard();

private:
    std::string target_;
    int fd_ = -1, entry_ = -1;
    std::unique_ptr<FdSink> sink_;
};

// The PNG pictures of a preview: each written into a new folder beside
// them (platform.h: beside_make_folder) and put at its name by commit(),
// when their number is known.
class PageFiles {
public:
    PageFiles() = default;
    PageFiles(const PageFiles&) = delete;
    PageFiles& operator=(const PageFiles&) = delete;
    ~PageFiles() { discard(); }
    std::string open(const std::string& pattern);
    // The sink of the picture of sheet index, or null when it cannot be
    // made (problem() says why).
    ByteSink* page(int index);
    const std::string& problem() const;
    // Moves picture i (from 1) to names[i - 1].
    std::string commit(const std::vector<std::string>& names);
    void discard();

private:
    bool close_page();
    int entry_ = -1, count_ = 0, fd_ = -1;
    std::string name_, problem_;
    std::unique_ptr<FdSink> sink_;
};

}  // namespace kv
