// Diversion files of one run kept in memory: written there and read back from there.
#pragma once

#include <map>
#include <string>

namespace sandbox {

// The files that a run's diversions write, held as files in memory under
// their names, for programs that run the formatter and must change nothing
// on disk. Its open() is the heart of an open tap (platform/taps.h).
class DiversionMemory {
public:
    DiversionMemory() = default;
    DiversionMemory(const DiversionMemory&) = delete;
    DiversionMemory& operator=(const DiversionMemory&) = delete;
    ~DiversionMemory();

    // For writing: a new, empty file in memory that takes the name (the
    // file held before under it is dropped; a reader keeps what it holds),
    // or -1 when kelvo could not create or empty a file of that name.
    // For reading: a reader of the file held under the name (or, failing
    // that, under a name that the case-ignoring lookup takes for it), or
    // OPEN_NOT_TAKEN when the run wrote none, so that the name is left to
    // the file system. -1 when the file cannot be made or opened.
    int open(const char* name, bool writing);

    // The name under which a file is held: its letters in upper case, as
    // the formatter's file names ignore case.
    static std::string key(const char* name);

private:
    std::map<std::string, int> files_;
};

}  // namespace sandbox
