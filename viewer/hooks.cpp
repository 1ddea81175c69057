// Connects the formatter to a printer model: its output and code sequences go
// in, its diversions stay in memory, and the files it reads are noted.
#include "viewer/hooks.h"

#include <unistd.h>

#include "base/output.h"
#include "base/params.h"
#include "device/device.h"
#include "driver/driver.h"
#include "format/format.h"
#include "platform/platform.h"
#include "platform/taps.h"
#include "sandbox/memory.h"
#include "text/charmap.h"
#include "text/encoding.h"
#include "translate/translate.h"

namespace kv {

namespace {

// What the taps of one run work on: the taps' context.
struct Hooked {
    Printer* target;
    sandbox::DiversionMemory* memory;
    RunResult* result;
    const ReadSeen* seen;
    bool opened_in_memory = false;   // the latest open was of a diversion held in memory
};

Hooked& hooked(void* context)
{
    return *static_cast<Hooked*>(context);
}

void tell_page(Printer* target)
{
    target->set_page_length(params.page_length.s[0]);
    target->set_page_number(page.current_page);
}

// Once the run has characters beyond ASCII, the text's bytes above 127 are
// read in the run's charset, in which the output sink sends them.
void tell_charset(Printer* target)
{
    StreamCharset charset;
    if (run_charset.kind == CODE_UTF8)
        charset.use_utf8();
    else
        charset.use_page(run_charset.high);
    target->read_text_in(charset);
}

void tap_byte(unsigned char b)
{
    Printer* target = hooked(tap_context()).target;
    tell_page(target);
    if (b >= 128 && !target->reads_text_charset() && slots_in_use())
        tell_charset(target);
    target->put(b);
}

// The bytes of a sequence sent while a page outside the selected range is
// laid out are dropped by the output sink; the printer then receives an
// empty sequence, which does nothing.
void tap_code(int begin, pos_t code)
{
    Printer* target = hooked(tap_context()).target;
    if (!begin) {
        target->code_end();
        return;
    }
    tell_page(target);
    target->code_begin(classify_code(code));
}

int tap_open(void* context, const char* name, bool writing)
{
    Hooked& h = hooked(context);
    int fd = h.memory->open(name, writing);
    h.opened_in_memory = !writing && fd != OPEN_NOT_TAKEN;
    return fd;
}

// The path at which the formatter found name: as written, or the one
// that ignoring the case of letters gave.
std::string found_path(const char* name)
{
    static char path[PATH_BUF_SIZE];
    bool last_missing = false;
    if (access(name, F_OK) != 0 && resolve_name(name, path, sizeof path, &last_missing) &&
        !last_missing)
        return path;
    return name;
}

void tap_read_open(void* context, const char* name, int)
{
    Hooked& h = hooked(context);
    FileId id;
    bool in_memory = h.opened_in_memory;
    h.opened_in_memory = false;
    if (in_memory || !read_name_id(name, &id)) return;
    for (const ReadFile& f : h.result->read) {
        if (f.dev == id.dev && f.ino == id.ino) return;
    }
    h.result->read.push_back(ReadFile{found_path(name), id.dev, id.ino});
    if (*h.seen) (*h.seen)(h.result->read.back());
}

void tap_exit(void* context, int status)
{
    if (status != 0) hooked(context).result->fatal = true;
}

void set_taps(Hooked* on)
{
    set_tap_context(on);
    set_output_tap(on ? tap_byte : nullptr);
    set_code_tap(on ? tap_code : nullptr);
    set_open_taps(on ? tap_open : nullptr, on ? tap_read_open : nullptr);
    set_exit_tap(on ? tap_exit : nullptr);
}

}  // namespace

CodeInfo classify_code(pos_t code)
{
    CodeInfo info;
    if (code == paper.FRCODE) {
        info.kind = CodeKind::Fractional;
        info.steps = paper.FRSTEPS;
        return info;
    }
    if (code == paper.WHCODE) {
        info.kind = CodeKind::Whole;
        return info;
    }
    for (int i = 0; i < TABLE_CHARS; ++i) {
        if (trtab[i] == code || pctab[i] == code) {
            info.kind = trtab[i] == code ? CodeKind::Translation : CodeKind::PrinterCode;
            info.ch = static_cast<unsigned char>(i + TABLE_FIRST);
            return info;
        }
    }
    info.kind = CodeKind::Output;
    return info;
}

std::vector<ReadFile> named_sources(const std::vector<std::string>& args)
{
    std::vector<ReadFile> named;
    FileId id;
    for (const std::string& a : args) {
        if (!a.empty() && a[0] != '-' && read_name_id(a.c_str(), &id))
            named.push_back(ReadFile{found_path(a.c_str()), id.dev, id.ino});
    }
    return named;
}

RunResult run_formatter(Printer& printer, const std::vector<std::string>& args,
                        const ReadSeen& on_read)
{
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    sandbox::DiversionMemory held;
    RunResult run;
    Hooked hooks{&printer, &held, &run, &on_read};
    set_taps(&hooks);
    run.status = kelvo_run(static_cast<int>(copy.size()), argv.data());
    set_taps(nullptr);
    printer.finish();
    return run;
}

}  // namespace kv
