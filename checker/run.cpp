// The taps on the formatter that hand a checking run what it reads, says
// and opens, and run_check, which runs the formatter under them.
#include "checker/engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/output.h"
#include "common/paths.h"
#include "driver/driver.h"
#include "input/input.h"
#include "input/names_tap.h"
#include "input/where.h"
#include "platform/memory_file.h"
#include "platform/platform.h"
#include "platform/safety.h"
#include "platform/taps.h"

namespace kc {

namespace {

// The taps: each hands what it is told to the run's checker, its context.
Checker& checker(void* context)
{
    return *static_cast<Checker*>(context);
}

void on_fresh(int stream, const unsigned char* bytes, int n)
{
    take_fresh(checker(tap_context()), stream, bytes, n);
}

// The steps of every line are tested first, one by one: they follow each
// other in an order that a jump through a table of all steps would not keep.
void on_where(WhereEvent event, const char* text)
{
    Checker& ck = checker(tap_context());
    if (event == WHERE_LINE_BEGINS) {
        line_begins(ck);
        return;
    }
    if (event == WHERE_LINE_READ) {
        text ? line_read(ck, text) : input_ends(ck);
        return;
    }
    if (event == WHERE_LINE_PRINTS) {
        line_prints(ck, text);
        return;
    }
    switch (event) {
    case WHERE_LINE_BEGINS:
    case WHERE_LINE_READ:
    case WHERE_LINE_PRINTS: break;
    case WHERE_REFERENCE: reference_begins(ck); break;
    case WHERE_EXPANSION: expansion(ck, text); break;
    case WHERE_TITLE_BEGINS: title_begins(ck, text); break;
    case WHERE_TITLE_ENDS: title_ends(ck); break;
    }
}

void on_names(const NameInfo& n)
{
    take_name(checker(tap_context()), n);
}

void on_message(void* context, const char* fmt, const char* text)
{
    take_message(checker(context), fmt, text);
}

void on_exit(void* context, int status)
{
    run_ends(checker(context), status);
}

// The name of a file as shown: as written when it exists so, else the
// file that the case-ignoring lookup finds.
std::string shown_name(const char* name)
{
    if (access(name, F_OK) == 0)
        return name;
    static char path[PATH_BUF_SIZE];
    bool last_missing = false;
    if (resolve_name(name, path, sizeof path, &last_missing) && !last_missing)
        return path;
    return name;
}

// Diversions are written to files in memory and read back from there.
int on_open(Checker& ck, const char* name, bool writing)
{
    std::string key = sandbox::DiversionMemory::key(name);
    ck.opening.opening_diversion.clear();
    int fd = ck.opening.memory.open(name, writing);
    if (writing && fd >= 0)
        ck.names.diverted[key].clear();
    if (!writing && fd != OPEN_NOT_TAKEN)
        ck.opening.opening_diversion = key;
    return fd;
}

void on_read_open(Checker& ck, const char* name, int handle)
{
    Source s;
    s.diversion = ck.opening.opening_diversion;
    s.name = s.diversion.empty() ? shown_name(name) : s.diversion;
    ck.opening.opening_diversion.clear();
    ck.reading.sources[handle] = s;
}

// The overlay that a name opened for reading takes, or null.
const std::string* overlay_for(Checker& ck, const char* name)
{
    if (ck.opening.overlays == nullptr || ck.opening.overlays->empty())
        return nullptr;
    std::string path = common::absolute_path(name);
    bool exists = access(name, F_OK) == 0;
    const std::string* folded = nullptr;
    for (const auto& o : *ck.opening.overlays) {
        std::string key = common::absolute_path(o.first);
        if (key == path)
            return &o.second;
        if (!exists && folded == nullptr && common::upper_case(key) == common::upper_case(path))
            folded = &o.second;
    }
    return folded;
}

// A descriptor that reads text from its start: a file in memory.
int memory_text(const std::string& text)
{
    int fd = memory_file_create("overlay");
    if (fd < 0)
        return -1;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// What descriptor fd of the process is, as a refusal names it.
std::string descriptor(int fd)
{
    static const char* const streams[] = {"standard input", "standard output", "standard error"};
    if (fd == 0)
        return streams[0];
    if (fd == 1 || fd == 2)
        return "kelvo-check's " + std::string(streams[fd]) + " (descriptor " + std::to_string(fd) +
            ")";
    return "descriptor " + std::to_string(fd) +
        " of kelvo-check's own process (not a file of the document)";
}

// What a name of one of the process's own descriptors stands for, as a
// refusal says it; empty for a name of none.
std::string descriptor_named(const std::string& full)
{
    static const char* const streams[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
    for (int fd = 0; fd < 3; ++fd)
        if (full == streams[fd])
            return descriptor(fd);
    const char* own_file = "a file of kelvo-check's own process (not a file of the document)";
    auto begins = [&full](const char* prefix) {
        return full.compare(0, std::strlen(prefix), prefix) == 0;
    };
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
        if (!begins(prefix))
            continue;
        std::string rest = full.substr(std::strlen(prefix));
        if (!rest.empty() && rest.size() < 10 &&
            rest.find_first_not_of("0123456789") == std::string::npos)
            return descriptor(std::atoi(rest.c_str()));
        return own_file;
    }
    return begins("/proc/thread-self/") ? own_file : "";
}

// What the name kelvo would open for reading is, when it is one of the
// process's descriptors (/dev/stdin, /dev/fd/N, /proc/self/fd/N) or the
// pipe, terminal or device that descriptor 0 is; empty for a file.
std::string own_descriptor(const char* name)
{
    std::string path = shown_name(name);
    std::string what = descriptor_named(common::absolute_path(path));
    if (!what.empty())
        return what;
    struct stat in, named;
    bool input = fstat(0, &in) == 0 && !S_ISREG(in.st_mode) && stat(path.c_str(), &named) == 0 &&
        in.st_dev == named.st_dev && in.st_ino == named.st_ino;
    return input ? "standard input" : "";
}

// Opens go to the diversions in memory first, then to the overlays;
// standard input is never read.
int open_file(void* context, const char* name, bool writing)
{
    Checker& ck = checker(context);
    int taken = on_open(ck, name, writing);
    if (writing || taken != OPEN_NOT_TAKEN)
        return taken;
    std::string what = own_descriptor(name);
    if (!what.empty()) {
        refuse_open(ck, ": it is " + what + ", which kelvo-check does not read");
        return -1;
    }
    const std::string* text = overlay_for(ck, name);
    ck.opening.opening_overlay = text;
    return text != nullptr ? memory_text(*text) : OPEN_NOT_TAKEN;
}

void read_opened(void* context, const char* name, int handle)
{
    Checker& ck = checker(context);
    on_read_open(ck, name, handle);
    ck.reading.sources[handle].overlay = ck.opening.opening_overlay;
    ck.opening.opening_overlay = nullptr;
}

// The formatted output is not the checker's: the sink drops it where it
// enters; the taps take what a stand-in's message still sends.
void drop_byte(unsigned char) {}
void drop_run(const unsigned char*, int) {}

// The taps on for the run of checker on, off for none.
void set_taps(Checker* on)
{
    set_tap_context(on);
    set_where_taps(on ? on_fresh : nullptr, on ? on_where : nullptr);
    set_names_tap(on ? on_names : nullptr);
    set_message_tap(on ? on_message : nullptr);
    set_exit_tap(on ? on_exit : nullptr);
    set_open_taps(on ? open_file : nullptr, on ? read_opened : nullptr);
    set_output_tap(on ? drop_byte : nullptr);
    set_output_run_tap(on ? drop_run : nullptr);
    set_output_dropped(on != nullptr);
    detach_input(on);
}

}   // namespace

Outcome run_check(const std::vector<std::string>& args, const std::set<std::string>& disabled)
{
    RunOptions options;
    options.args = args;
    options.disabled = disabled;
    return run_check(options);
}

Outcome run_check(const RunOptions& options)
{
    Checker c;
    for (const std::string& name : options.disabled) {
        Check off;
        if (find_check(name, &off))
            c.store.disabled[static_cast<size_t>(off)] = true;
    }
    c.opening.overlays = &options.overlays;
    c.names.record = options.names;
    std::vector<std::string> copy{"kelvo-check"};
    copy.insert(copy.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    start_encoding_checks(c);
    set_taps(&c);
    set_unattended(true);   // a .SO reads regular files only, and the budgets hold
    kelvo_run(static_cast<int>(copy.size()), argv.data());
    set_unattended(false);
    set_taps(nullptr);
    Outcome& out = c.store.out;
    show_outside(out);
    finish_encoding_checks(c);
    auto taken = std::remove_if(out.diagnostics.begin(), out.diagnostics.end(),
                                [](const Diagnostic& d) { return d.check.empty(); });
    out.diagnostics.erase(taken, out.diagnostics.end());
    return out;
}

}   // namespace kc
