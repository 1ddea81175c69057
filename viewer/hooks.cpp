// Connects the formatter to a printer model: its output and code sequences go
// in, its diversions stay in memory, and the files it reads are noted.
#include "viewer/hooks.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/messages.h"
#include "base/output.h"
#include "base/params.h"
#include "device/device.h"
#include "driver/driver.h"
#include "format/format.h"
#include "platform/platform.h"
#include "platform/safety.h"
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
    // The name that the latest open for reading left to the file system, until
    // the open is seen to succeed: still here at the next open or at the end
    // of the run, it could not be opened.
    std::string unopened;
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

// A byte of the text for the printer, once the page is told.
void put_text_byte(Printer* target, unsigned char b)
{
    if (b >= 128 && !target->reads_text_charset() && slots_in_use())
        tell_charset(target);
    target->put(b);
}

void tap_byte(unsigned char b)
{
    Printer* target = hooked(tap_context()).target;
    tell_page(target);
    put_text_byte(target, b);
}

// A run of bytes goes out within one page: it is told the page once.
void tap_run(const unsigned char* bytes, int n)
{
    Printer* target = hooked(tap_context()).target;
    tell_page(target);
    for (int i = 0; i < n;) {
        i += target->put_ascii(bytes + i, n - i);
        if (i < n) put_text_byte(target, bytes[i++]);
    }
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

// A name that could not be opened is noted, unless it is a folder (whose
// every new entry, the preview's own output too, would look like a change).
void note_unopened(Hooked& h)
{
    std::vector<std::string>& missing = h.result->missing;
    struct stat st;
    bool folder = stat(h.unopened.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!h.unopened.empty() && !folder &&
        std::find(missing.begin(), missing.end(), h.unopened) == missing.end())
        missing.push_back(h.unopened);
    h.unopened.clear();
}

int tap_open(void* context, const char* name, bool writing)
{
    Hooked& h = hooked(context);
    note_unopened(h);
    int fd = h.memory->open(name, writing);
    h.opened_in_memory = !writing && fd != OPEN_NOT_TAKEN;
    if (!writing && fd == OPEN_NOT_TAKEN && name[0] != 0) h.unopened = name;
    return fd;
}

void tap_read_open(void* context, const char* name, int)
{
    Hooked& h = hooked(context);
    FileId id;
    bool in_memory = h.opened_in_memory;
    h.opened_in_memory = false;
    h.unopened.clear();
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

// Whether the run's charset sends each character as the byte that the
// printer's table (code page 437) prints it from.
bool charset_fits_table(const CodeSet& set)
{
    if (set.kind != CODE_PAGE) return false;
    for (int b = 128; b < 256; ++b) {
        int32_t cp = set.high[b - 128];
        if (cp >= 0 && static_cast<char32_t>(cp) != cp437(static_cast<unsigned char>(b)))
            return false;
    }
    return true;
}

// "kelvo-view: the run's charset is UTF-8, ..." when the escp printer
// printed its text from a table that charset does not fit.
std::string charset_note(const Printer& printer)
{
    if (!printer.text_from_table() || charset_fits_table(run_charset)) return "";
    std::string name = run_charset.kind == CODE_UTF8 ? "UTF-8" : run_charset.name;
    return "kelvo-view: the run's charset is " + name +
           ", but the escp printer takes one byte a character from its table (code page "
           "437), so the characters beyond ASCII are shown as it prints those bytes; "
           "--charset=cp437 sends them in that table\n";
}

// The message tap of a run without its sign-on: the sign-on's lines are
// dropped, and at the first message that is not one of them the tap takes
// itself off, so that this and every later message goes the platform's
// own way, whole (the tap's text is cut at MSG_TEXT_SIZE).
void tap_message(void*, const char* fmt, const char* text)
{
    if (std::strcmp(fmt, MSG_SIGN_ON_1) == 0 || std::strcmp(fmt, MSG_SIGN_ON_2) == 0) return;
    set_message_tap(nullptr);
    if (std::strcmp(fmt, MSG_SIGN_ON_3) == 0) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void set_taps(Hooked* on)
{
    set_tap_context(on);
    set_output_tap(on ? tap_byte : nullptr);
    set_output_run_tap(on ? tap_run : nullptr);
    set_code_tap(on ? tap_code : nullptr);
    set_open_taps(on ? tap_open : nullptr, on ? tap_read_open : nullptr);
    set_exit_tap(on ? tap_exit : nullptr);
    pause_on_stderr(on != nullptr);   // standard output is the preview's
}

}  // namespace

std::string found_path(const char* name)
{
    static char path[PATH_BUF_SIZE];
    struct stat st;
    bool last_missing = false;
    if (stat(name, &st) != 0 && errno == ENOENT &&
        resolve_name(name, path, sizeof path, &last_missing) && !last_missing)
        return path;
    return name;
}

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
                        const ReadSeen& on_read, bool sign_on)
{
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    sandbox::DiversionMemory held;
    RunResult run;
    Hooked hooks{&printer, &held, &run, &on_read, false, {}};
    set_taps(&hooks);
    set_unattended(true);   // a .SO reads regular files only, and the budgets hold
    set_message_tap(sign_on ? nullptr : tap_message);
    run.status = kelvo_run(static_cast<int>(copy.size()), argv.data());
    set_unattended(false);
    set_taps(nullptr);
    set_message_tap(nullptr);
    note_unopened(hooks);
    run.charset_note = charset_note(printer);
    printer.finish();
    return run;
}

}  // namespace kv
