// Diversion files held in memory for one run.
#include "sandbox/memory.h"

#include <unistd.h>

#include "common/paths.h"
#include "base/letter_case.h"
#include "platform/memory_file.h"
#include "platform/platform.h"
#include "platform/taps.h"

namespace sandbox {

DiversionMemory::~DiversionMemory()
{
    for (auto& held : files_) close(held.second);
}

std::string DiversionMemory::key(const char* name)
{
    return common::upper_case(name);
}

int DiversionMemory::open(const char* name, bool writing)
{
    std::string k = key(name);
    auto held = files_.find(k);
    // Read back under another case of its characters, as the lookup on disk
    // finds it in a run that reads characters.
    for (auto f = files_.begin(); !writing && held == files_.end() && f != files_.end(); ++f) {
        if (same_name_but_case(f->first.c_str(), k.c_str())) held = f;
    }
    if (writing) {
        // A name that kelvo could not create fails here too, so that the
        // preview ends where the printed run would.
        if (!file_could_write(name)) return -1;
        int fd = memory_file_create(k.c_str());
        if (fd < 0) return -1;
        if (held != files_.end()) close(held->second);
        files_[k] = memory_file_reopen(fd);
        return fd;
    }
    if (held == files_.end()) return OPEN_NOT_TAKEN;
    return memory_file_reopen(held->second);
}

}  // namespace sandbox
