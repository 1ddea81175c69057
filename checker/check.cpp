// The checking run: taps on the formatter that follow where each character
// comes from, the diagnostics made from its messages, and the checks of their own.
#include "checker/check.h"
#include "checker/lookahead.h"
#include "checker/scan.h"
#include "checker/wording.h"

#include "checker/encoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <unordered_map>

#include "base/limits.h"
#include "base/messages.h"
#include "base/output.h"
#include "base/params.h"
#include "base/text.h"
#include "device/device.h"
#include "commands/commands.h"
#include "definitions/definitions.h"
#include "driver/driver.h"
#include "format/format.h"
#include "input/input.h"
#include "input/names_tap.h"
#include "input/where.h"
#include "input/words.h"
#include "platform/memory_file.h"
#include "platform/platform.h"
#include "platform/taps.h"
#include "translate/translate.h"
#include "sandbox/memory.h"
#include "text/charmap.h"
#include "text/chars.h"

namespace kc {

namespace {

// Most expansions that the notes of one diagnostic name (the innermost
// ones), and most notes of one diagnostic.
constexpr size_t CHAIN_MAX = 16;
// Most diagnostics of one check on one source line, and in one run; the
// rest are counted. The second keeps memory flat on any document.
constexpr int LINE_FINDINGS_MAX = 16;
constexpr int CHECK_FINDINGS_MAX = 1000;
// The characters of a source line that are kept to find a word in: what the
// line reader takes as one line, with room for the line end. Memory stays
// flat on a line of any length.
constexpr size_t TEXT_KEPT = 2 * LINE_SIZE;
// The widest carriage of the character printers: 13.6 inches at ten to the inch.
constexpr long CARRIAGE_COLUMNS = 136;
// Most control codes read and not yet printed: the pending line and the
// line being filled hold no more. More means their order was lost.
constexpr size_t CODES_WAITING_MAX = 2 * LINE_SIZE;

// A file being read: the name shown for it and where its next byte stands.

// A text of the run (a name, a value: its characters beyond ASCII as the
// run's internal bytes) as the writer reads it, in UTF-8. Valid until the
// next run gives the characters their bytes anew.
std::string outside(const std::string& s)
{
    if (!slots_in_use())
        return s;
    std::string out;
    for (char c : s) {
        unsigned char b[4];
        int n = outside_bytes(static_cast<unsigned char>(c), b);
        out.append(reinterpret_cast<const char*>(b), static_cast<size_t>(n));
    }
    return out;
}

struct Source {
    std::string name;
    std::string diversion;   // the diversion it reads back, or empty
    int line = 1, column = 1;
    int last_line = 1, last_column = 1;   // place of the latest byte
    LineCoding coding;                    // what the encoding checks keep of this line
    std::string text;                     // the line so far, as the formatter reads it (TEXT_KEPT at most)
    long length = 0;                      // the characters of the line so far
    std::string last_text;                // the line that the latest newline ended
    bool last_newline = false;
    const std::string* overlay = nullptr; // the editor's text read in its place
};

// An expansion named in a note: a macro or a string, and its name.
struct Origin {
    bool macro;
    std::string name;
};

// A macro body or a string value being read from the push-back buffer.
struct Frame {
    int base;                    // push-back entries below it
    Place call;                  // where the outermost call stands
    std::vector<Origin> chain;   // the expansions it came through, outermost first, itself last
};

// The diagnostics of one check on one source line, or in the run.
struct Findings {
    int kept = 0;    // diagnostics kept
    int last = -1;   // the latest of them
    long more = 0;   // those not kept
    int note = -1;   // the note of the latest that counts them
};

struct Mode {
    bool on = false;
    Place since;
};

// A control code of a text line (a character that the printer reports as
// weird), from its line to the device line that prints it.
struct Code {
    int value = 0;
    Place place;                 // line 0: not known
    std::vector<Origin> chain;   // the expansions it came through
    Place via;                   // the diversion file's line it was read back from
};

// The macro (.DM) or diversion (.DI) whose lines are being taken.
struct OpenDefinition {
    bool on = false;
    bool macro = true;
    std::string name;
    Place place;                 // its command
    int stream = -1;             // the stream its lines come from
    int last_line = 0;           // the line of the latest line it took
    long lines = 0;              // the lines it took
    size_t first_diagnostic = 0; // the diagnostics made since it opened begin here
};

struct Checker {
    std::set<std::string> disabled;
    const std::map<std::string, std::string>* overlays = nullptr;
    bool record = false;   // fill the outcome's names
    int open_definition = -1;   // the recorded macro or diversion being read, or -1
    Outcome out;
    std::map<int, Source> sources;   // by stream handle
    int stream = -1;                 // the stream of the latest byte
    Source* source = nullptr;        // its source
    std::map<std::string, Place> macro_defs, string_defs;
    std::set<std::string> register_names;
    sandbox::DiversionMemory memory;                      // diversion files held in memory
    std::map<std::string, std::vector<Place>> diverted;   // where each diverted line came from
    std::string opening_diversion;
    std::vector<Frame> frames;
    // The expansions of the line being read: those it began in and those
    // its references started, with the first one's call.
    bool line_has_frames = false;
    Place line_first_call;
    std::vector<Origin> line_chain, begin_chain;
    Place line_place, ref_place;
    Place line_via;   // the diversion file's line that line_place was read back from
    bool ref_direct = false;   // the reference stands in the source itself
    bool reference_expanding = false;   // the latest expansion is a reference's
    bool awaiting_line = false, line_expanded = false, ref_pending = false;
    OpenDefinition open_def;
    const std::string* opening_overlay = nullptr;
    Place last_line_place;   // the place of the latest line read
    std::string missing_name;   // the latest file that could not be opened, as written
    std::string refused;        // why kelvo-check refused to open it (", ..."), or empty
    std::string refusing;       // the reason of the open being refused now
    Mode underline, strike;
    LineMarks marks;   // of the text line being checked
    // The capital letters of .PC pairs used and not yet followed by their small letter.
    std::map<int, std::pair<Place, std::vector<Origin>>> codes_on;
    int level = 0;
    Place level_since;
    bool pool_told = false, pushback_told = false;
    int last_message = -1;   // the diagnostic made from the latest message
    bool joins_note = false; // a message's second part goes to that diagnostic's last note
    bool last_repeated = false;   // the latest diagnostic was one met before
    std::unordered_map<std::string, int> seen;             // place, check and text: the diagnostic
    std::unordered_map<std::string, Findings> per_line;    // by file, line and check
    std::unordered_map<std::string, Findings> per_check;   // by check
    std::unordered_map<const char*, int> kinds;            // a message's Kind, by its format
    bool in_title = false;   // a page title is being printed
    Place title_place;       // the command of the title being printed
    std::string title_text;
    std::map<std::string, std::pair<Place, std::string>> titles;   // by kind: EH, OH, EF, OF
    std::set<std::string> titles_told;   // the titles reported past their width
    std::deque<Code> codes;        // the control codes of the text lines read, not yet printed
    bool codes_lost = false;       // their order was lost: each is placed as it is reported
    std::vector<Code> printing;    // those the sweeps of the device line being printed meet
    size_t printing_told = 0;      // the messages of that line so far
};

Checker* ck = nullptr;

std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(to_upper(static_cast<unsigned char>(c)));
    return s;
}

// The path of name from the root, with "." and ".." taken away as written.
std::string absolute_path(const char* name)
{
    std::string path = name;
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_BUF_SIZE];
        path = (getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string()) + "/" + path;
    }
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = std::min(path.find('/', at), path.size());
        std::string part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string& p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

// Where a message about the text being handled now stands: the title's
// command while a page title is printed, else the line just read.
Place current_place()
{
    return ck->in_title ? ck->title_place : ck->line_place;
}

// " and the carriage's ..." for a line that ends past the widest carriage.
std::string past_carriage(long end)
{
    return end > CARRIAGE_COLUMNS ? " and past the widest carriage (" +
            std::to_string(CARRIAGE_COLUMNS) + " columns)"
                                  : "";
}

bool diverting()
{
    return ck->open_def.on && !ck->open_def.macro;
}

// The place of a byte of a source, a line read back from a diversion
// placed where that line was diverted from.
Place source_place(const Source& s, int line, int column)
{
    if (!s.diversion.empty()) {
        const std::vector<Place>& from = ck->diverted[s.diversion];
        if (line >= 1 && static_cast<size_t>(line) <= from.size()) {
            Place p = from[static_cast<size_t>(line) - 1];
            if (p.column == 1)
                p.column = column;
            return p;
        }
    }
    return Place{s.name, line, column};
}

// Counts a diagnostic past a limit in a note of the last one kept; returns its index.
int overflow(Findings& f, const Place& at, const std::string& what)
{
    Diagnostic& last = ck->out.diagnostics[static_cast<size_t>(f.last)];
    f.more++;
    if (f.note < 0) {
        f.note = static_cast<int>(last.notes.size());
        last.notes.push_back({at, ""});
    }
    last.notes[static_cast<size_t>(f.note)].message =
        "and " + std::to_string(f.more) + " more " + what + ", not shown";
    return f.last;
}

// The keys of a diagnostic: its source line and check (for the count of
// one check on one line), and its place, check and text (for a repeat).
std::string line_key(const Place& at, const std::string& check)
{
    return at.file + ":" + std::to_string(at.line) + ":" + check;
}

std::string seen_key(const Place& at, const std::string& check, const std::string& message)
{
    return at.file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ":" +
        check + ":" + message;
}

// A diagnostic met before at the same place with the same text is counted;
// past LINE_FINDINGS_MAX of one check on one source line, or
// CHECK_FINDINGS_MAX of one check in the run, the rest are counted in a
// note of the last one kept. Returns its index, or -1 for a new one.
int repeated(const Place& at, const std::string& check, const std::string& message)
{
    auto same = ck->seen.find(seen_key(at, check, message));
    ck->last_repeated = true;
    if (same != ck->seen.end()) {
        ck->out.diagnostics[static_cast<size_t>(same->second)].count++;
        return same->second;
    }
    Findings& all = ck->per_check[check];
    if (all.kept >= CHECK_FINDINGS_MAX)
        return overflow(all, at, "[" + check + "] in the run");
    auto line = ck->per_line.find(line_key(at, check));
    if (line != ck->per_line.end() && line->second.kept >= LINE_FINDINGS_MAX)
        return overflow(line->second, at, "[" + check + "] on this line");
    return -1;
}

// The diversion file's line that text placed at `at` was read back from,
// when it stands in the line just read; line 0 for none.
Place read_back_from(const Place& at)
{
    const Place& via = ck->line_via;
    if (via.line > 0 && !ck->in_title && at.file == ck->line_place.file &&
        at.line == ck->line_place.line && via.file != at.file)
        return via;
    return Place{};
}

// A diagnostic with a note for each expansion of chain and one for the
// diversion file's line via (when its line is not 0).
int add_noted(const Place& at, const std::string& check, const std::string& message,
              const std::vector<Origin>& chain, const Place& via)
{
    if (ck->disabled.count(check))
        return -1;
    int known = repeated(at, check, message);
    if (known >= 0)
        return known;
    ck->last_repeated = false;
    Diagnostic d;
    d.place = at;
    d.check = check;
    d.message = message;
    for (auto o = chain.rbegin(); o != chain.rend(); ++o) {
        const auto& defs = o->macro ? ck->macro_defs : ck->string_defs;
        auto def = defs.find(o->name);
        if (def == defs.end())
            continue;
        d.notes.push_back(
            {def->second,
             std::string("in ") + (o->macro ? "macro " : "string ") + outside(o->name) +
                 " defined here"});
    }
    if (via.line > 0)
        d.notes.push_back({via, "read back from the diversion " + via.file + " here"});
    if (d.notes.size() > CHAIN_MAX)
        d.notes.resize(CHAIN_MAX);
    int index = static_cast<int>(ck->out.diagnostics.size());
    ck->out.diagnostics.push_back(d);
    ck->seen[seen_key(at, check, message)] = index;
    for (Findings* f : {&ck->per_line[line_key(at, check)], &ck->per_check[check]}) {
        f->kept++;
        f->last = index;
    }
    return index;
}

int add(const Place& at, const std::string& check, const std::string& message,
        const std::vector<Origin>& chain)
{
    return add_noted(at, check, message, chain, read_back_from(at));
}

int add_plain(const Place& at, const std::string& check, const std::string& message)
{
    return add(at, check, message, {});
}

}   // namespace

void report(const Place& at, const std::string& check, const std::string& message, Level level)
{
    int i = add_plain(at, check, message);
    if (i >= 0)
        ck->out.diagnostics[static_cast<size_t>(i)].level = level;
}

namespace {

// The expansions that the innermost one being read came through.
std::vector<Origin> inner_chain()
{
    return ck->frames.empty() ? std::vector<Origin>{} : ck->frames.back().chain;
}

// Expansions whose text has all been read are done.
void pop_done()
{
    while (!ck->frames.empty() && ck->frames.back().base >= pushback_count)
        ck->frames.pop_back();
}

Place fresh_place()
{
    auto it = ck->sources.find(ck->stream);
    if (it == ck->sources.end())
        return ck->line_place;
    return source_place(it->second, it->second.last_line, it->second.last_column);
}

// Where text read now stands: at the outermost call while it comes from an
// expansion, else where the latest byte was read.
Place reading_place()
{
    pop_done();
    if (pushback_count > 0 && !ck->frames.empty())
        return ck->frames.front().call;
    return fresh_place();
}

const std::string& source_line_text()
{
    Source& s = ck->sources[ck->stream];
    return s.last_newline ? s.last_text : s.text;
}

void end_source_line(Source& s)
{
    if (s.length >= LINE_BUDGET)
        add_plain(source_place(s, s.line, LINE_BUDGET + 1), "long-line",
                  "line of " + std::to_string(s.length) +
                      " characters: the line reader takes " + std::to_string(LINE_BUDGET) +
                      " as one line and the rest, from column " + std::to_string(LINE_BUDGET + 1) +
                      " and its line end, as another");
    if (s.line <= 2 && s.diversion.empty())
        check_declaration(s.text, source_place(s, s.line, 1));
    s.last_text = s.text;
    s.text.clear();
    s.length = 0;
    if (s.line < INT_MAX)
        s.line++;
    s.column = 1;
    end_coding_line(&s.coding);
    s.last_newline = true;
}

// One character as the formatter reads it (PIECE_NONE: bytes dropped),
// one column on; the checks are told its place first. A line keeps
// TEXT_KEPT characters of its text, and its counts stop at their largest.
void take_char(Source& s, int ch)
{
    s.last_line = s.line;
    s.last_column = s.column;
    if (ck->awaiting_line) {
        ck->line_place = source_place(s, s.line, s.column);
        ck->line_via = s.diversion.empty() ? Place{} : Place{s.diversion, s.line, s.column};
        ck->awaiting_line = false;
    }
    if (ch == PIECE_NONE)
        return;
    if (ch == '\n') {
        end_source_line(s);
        return;
    }
    if (s.text.size() < TEXT_KEPT)
        s.text += static_cast<char>(ch);
    s.length++;
    if (s.column < INT_MAX)
        s.column++;
    s.last_newline = false;
}

// The bytes of a plain run are a character each; those that the character
// source decoded one piece at a time come with the piece.
void on_fresh(int stream, const unsigned char* bytes, int n)
{
    if (ck->source == nullptr || ck->stream != stream)
        ck->source = &ck->sources[stream];
    ck->stream = stream;
    Source& s = *ck->source;
    if (bytes == last_piece.raw && n == last_piece.bytes) {
        check_piece(last_piece, source_place(s, s.line, s.column), source_codeset(stream), &s.coding);
        take_char(s, last_piece.ch);
        return;
    }
    for (int i = 0; i < n; ++i) {
        unsigned char b = bytes[i];
        if (b < 128 || s.coding.high_seen)
            keep_raw(b, &s.coding);   // nothing to tell: no place to make
        else
            check_plain_byte(b, source_place(s, s.line, s.column), &s.coding);
        take_char(s, fold_fresh_byte(b));
    }
}

// The place of the index-th character of the line just read.
Place line_column(int index)
{
    if (!ck->line_expanded && !ck->line_has_frames) {
        Place p = ck->line_place;
        p.column = p.column + std::min(index, INT_MAX - p.column);
        return p;
    }
    return ck->line_expanded || !ck->line_has_frames ? ck->line_place : ck->line_first_call;
}

void tell_limits()
{
    if (!ck->pool_told && trtbl_free * 10L > trtbl_size * 9L) {
        ck->pool_told = true;
        add_plain(ck->line_place, "near-limit",
                  "the definition pool is " + std::to_string(trtbl_free * 100L / trtbl_size) +
                      " % full (" + std::to_string(trtbl_free) + " of " +
                      std::to_string(trtbl_size) + " bytes); KELVO_POOL=N enlarges it, up to " +
                      std::to_string(TRTBL_MAX));
    }
    long held = pushback_count, room = pushback_slots - 1L;
    if (!ck->pushback_told && held * 10 > room * 9) {
        ck->pushback_told = true;
        add(ck->line_place, "near-limit",
            "the push-back buffer is " + std::to_string(held * 100 / room) + " % full (" +
                std::to_string(held) + " of " + std::to_string(room) +
                " characters); KELVO_PUSHBACK=N enlarges it, up to " + std::to_string(PUSHBACK_MAX),
            inner_chain());
    }
}

void line_begins()
{
    tell_limits();
    pop_done();
    ck->line_has_frames = !ck->frames.empty();
    ck->line_first_call = ck->line_has_frames ? ck->frames.front().call : Place{};
    ck->line_chain = inner_chain();
    ck->begin_chain = ck->line_chain;
    ck->ref_pending = false;
    ck->reference_expanding = false;
    ck->line_expanded = pushback_count > 0 && !ck->frames.empty();
    ck->awaiting_line = !ck->line_expanded;
    if (ck->line_expanded) {
        ck->line_place = ck->frames.front().call;
        ck->line_via = Place{};
    }
}

void check_words(const char* line)
{
    if (params.fill_mode.s[0] == 0 || params.centre_count > 0)
        return;
    long rm = params.right_margin.s[0];
    long room = std::min<long>(std::max(rm - params.indent.s[0], rm - params.next_indent),
                               LINE_BUDGET);
    int at = 0, start = 0;
    bool plain = false;
    int len;
    while ((len = find_word(line, &at, &start, &plain)) > 0) {
        int w = plain ? len
                      : word_width(std::string(line + start, static_cast<size_t>(len)).c_str());
        if (w > room)
            add(line_column(start), "long-word",
                "word of width " + std::to_string(w) + " is wider than the line (" +
                    std::to_string(room) + " columns): it runs past the right margin",
                ck->line_chain);
    }
}

void switch_mode(Mode* m, bool on, int index)
{
    if (on && !m->on)
        m->since = line_column(index);
    m->on = on;
}

std::string pair_name(int letter)
{
    return outside(std::string(1, static_cast<char>(params.CF.s[0])) + static_cast<char>(letter));
}

// A pair whose printer code .PC defined: a capital letter waits for its small one.
void code_pair(int letter, int index)
{
    if (letter >= 'a' && letter <= 'z') {
        ck->codes_on.erase(letter - 'a' + 'A');
    } else if (letter >= 'A' && letter <= 'Z' && !ck->codes_on.count(letter)) {
        ck->codes_on[letter] = {line_column(index), ck->line_chain};
    }
}

// One control pair of a text line: a mode the device switches, or a code.
void take_pair(const Mark& m)
{
    const PairRule* r = control_pair(m.letter);
    bool level = r != nullptr && (r->function == PAIR_RAISE || r->function == PAIR_LOWER);
    if (!level && has_printer_code(m.letter)) {
        code_pair(m.letter, m.index);
        return;
    }
    if (r == nullptr)
        return;
    PairFunction f = r->function;
    if (f == PAIR_UNDERLINE_ON || f == PAIR_UNDERLINE_OFF)
        switch_mode(&ck->underline, f == PAIR_UNDERLINE_ON, m.index);
    if (f == PAIR_STRIKE_ON || f == PAIR_STRIKE_OFF)
        switch_mode(&ck->strike, f == PAIR_STRIKE_ON, m.index);
    if (level && ck->level == 0)
        ck->level_since = line_column(m.index);
    if (level)
        ck->level += f == PAIR_RAISE ? -1 : 1;
}

void take_translation(const Mark& m)
{
    if (table_slot(m.letter) < 0 || table_entry(trtab, m.letter) != NULLPOS)
        return;
    std::string tr = std::string(1, static_cast<char>(params.TC.s[0])) +
        static_cast<char>(m.letter);
    add(line_column(m.index), "undefined-translation",
        "no .TR defines " + outside(tr) + ": it prints as \"" + outside(tr.substr(0, 1)) + "?\"",
        ck->line_chain);
}

// Underlining, strike-through, the level and the codes of .PC, as the
// control pairs of a text line set them, and its translations.
void scan_modes(const char* line)
{
    scan_line(line, &ck->marks);
    for (const Mark& m : ck->marks.pairs)
        take_pair(m);
    for (const Mark& m : ck->marks.translations)
        take_translation(m);
}

// A line printed as it stands (no fill, centred) that ends past the right margin.
void check_margin(const char* line)
{
    bool centred = params.centre_count > 0;
    if (!centred && params.fill_mode.s[0] != 0)
        return;
    std::string text(line, std::strcspn(line, "\n"));
    long rm = params.right_margin.s[0], ti = params.next_indent;
    long w = line_width(text.c_str(), 1);
    long start = centred ? std::max(0L, (rm + ti - w) / 2) : ti;
    if (text.empty() || start + w <= rm)
        return;
    add(line_column(0), "past-margin",
        std::string(centred ? "centred" : "no-fill") + " line of " + std::to_string(w) +
            " columns from column " + std::to_string(start + 1) + " ends at column " +
            std::to_string(start + w) + ", past the right margin at " + std::to_string(rm) +
            past_carriage(start + w),
        ck->line_chain);
}

// From now on each control code is placed where the run reports it.
void lose_codes()
{
    ck->codes_lost = true;
    ck->codes.clear();
}

// A control code: a character that the sweep reports as weird.
bool is_code(char c)
{
    return char_class(static_cast<unsigned char>(c)) == CLS_OTHER;
}

// True when text holds a control code. Most lines hold no byte below 32
// but their line end, which eight bytes at a time tell first.
bool has_code(const char* text)
{
    constexpr uint64_t ONES = 0x0101010101010101u, HIGH = 0x8080808080808080u;
    size_t n = std::strlen(text), i = 0;
    for (uint64_t x; i + 8 <= n; i += 8) {
        std::memcpy(&x, text + i, 8);
        if (((x - 32 * ONES) & ~x & HIGH) != 0)
            break;   // a byte below 32 among these
    }
    for (; i < n; ++i)
        if ((fixed_bits_of(static_cast<unsigned char>(text[i])) & CH_CODE) != 0 && is_code(text[i]))
            return true;
    return false;
}

// The control codes of a text line that the filler takes wait, each with
// its place, for the device line that prints them.
void keep_codes(const char* line)
{
    if (ck->codes_lost || !has_code(line))
        return;
    for (size_t i = 0; line[i] != 0; ++i) {
        if (!is_code(line[i]))
            continue;
        Code code;
        code.value = static_cast<unsigned char>(line[i]);
        if (!ck->awaiting_line) {   // else no byte of the line came from a file
            code.place = line_column(static_cast<int>(i));
            code.chain = ck->line_chain;
            code.via = read_back_from(code.place);
        }
        ck->codes.push_back(code);
    }
    if (ck->codes.size() > CODES_WAITING_MAX)
        lose_codes();
}

void line_read(const char* line)
{
    ck->ref_pending = false;
    ck->last_line_place = ck->line_place;
    if (defining || diverting() || line[0] == '.')
        return;   // a line of a macro body, a code sequence or a diversion, or a command
    check_words(line);
    check_margin(line);
    scan_modes(line);
    keep_codes(line);
}

// A note at the latest line read when it stands in another file than file.
void note_last_line(int index, const std::string& file)
{
    if (index < 0 || ck->last_line_place.file == file || ck->last_line_place.line == 0)
        return;
    ck->out.diagnostics[static_cast<size_t>(index)].notes.push_back(
        {ck->last_line_place, "the last line read before the end of " + file});
}

void tell_mode(Mode* m, const char* what, const std::string& file)
{
    if (m->on)
        note_last_line(add_plain(m->since, "open-mode",
                                 std::string(what) + " is still on at the end of " + file),
                       file);
    m->on = false;
}

void tell_codes(const std::string& file)
{
    for (const auto& c : ck->codes_on) {
        int small = c.first - 'A' + 'a';
        add(c.second.first, "code-left-on",
            pair_name(c.first) + " (a code of .PC) is used here and " + pair_name(small) +
                " never follows it by the end of " + file + ": what it turns on stays on",
            c.second.second);
    }
    ck->codes_on.clear();
}

// "lines 33 to 154 went into its body", or what stands for it.
std::string swallowed(const OpenDefinition& o)
{
    std::string into = o.macro ? " its body" : " it";
    if (o.lines == 0)
        return "the input ended right after it";
    int first = o.place.line + 1;
    if (o.last_line <= first)
        return "line " + std::to_string(first) + " went into" + into;
    return "lines " + std::to_string(first) + " to " + std::to_string(o.last_line) +
        " went into" + into;
}

// The open definition is the fault: an error at its command, and no
// suggestion of a larger setting made while it was open.
int tell_unclosed()
{
    OpenDefinition& o = ck->open_def;
    o.on = false;
    std::vector<Diagnostic>& all = ck->out.diagnostics;
    for (size_t i = o.first_diagnostic; i < all.size(); ++i)
        if (all[i].check == "near-limit")
            all[i].check.clear();   // taken out when the run ends
    std::string what = o.macro ? "macro " : "diversion ";
    std::string name = o.name.empty() ? "(without a name)" : outside(o.name);
    int at = add_plain(o.place, "unclosed",
                       what + name + " opened at " + o.place.file + ":" +
                           std::to_string(o.place.line) + " has no " + (o.macro ? ".EM" : ".ED") +
                           ": " + swallowed(o));
    if (at >= 0)
        all[static_cast<size_t>(at)].level = Level::Error;
    return at;
}

// True when the open definition's closing command follows in its source,
// so that a limit, not a missing .EM or .ED, stopped the run.
bool closing_follows()
{
    const OpenDefinition& o = ck->open_def;
    auto it = ck->sources.find(o.stream);
    if (it == ck->sources.end())
        return false;
    const Source& s = it->second;
    const char* command = o.macro ? "EM" : "ED";
    if (s.overlay != nullptr)
        return command_follows(*s.overlay, s.line, command);
    int fd = s.diversion.empty() ? open(s.name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                                 : ck->memory.open(s.diversion.c_str(), false);
    if (fd < 0)
        return false;
    bool found = command_follows_fd(fd, s.line, command);
    close(fd);
    return found;
}

void input_ends()
{
    if (ck->open_def.on)
        tell_unclosed();
    if (fstack_depth > 0)
        return;   // an included file: the modes go on in the file that named it
    auto it = ck->sources.find(infile);
    std::string file = it != ck->sources.end() ? it->second.name : "the input";
    tell_codes(file);
    tell_mode(&ck->underline, "underlining (^U)", file);
    tell_mode(&ck->strike, "strike-through (^X)", file);
    if (ck->level != 0)
        add_plain(ck->level_since, "open-mode",
                  std::string(ck->level < 0 ? "raised" : "lowered") +
                      " text (^+ ^-) is not back on the line at the end of " + file);
    ck->level = 0;
}

void expansion(const char* name)
{
    pop_done();
    bool macro = !ck->ref_pending;
    ck->reference_expanding = !macro;
    if (!macro) {
        ck->ref_pending = false;
        bool is_string = std::strcmp(name, "#") != 0 && find_name(name, register_list) == NULLPOS &&
            find_name(name, string_list) != NULLPOS;
        if (!is_string)
            return;
    }
    // A call stands in the text of the expansions its line came from; a
    // reference in the text of those still being read.
    bool inside = macro ? ck->line_expanded : pushback_count > 0;
    Frame f{pushback_count, macro ? ck->line_place : ck->ref_place, {}};
    if (inside)
        f.chain = macro ? ck->begin_chain : inner_chain();
    if (f.chain.size() >= CHAIN_MAX)
        f.chain.erase(f.chain.begin());
    f.chain.push_back({macro, name});
    ck->frames.push_back(f);
    if (!ck->line_has_frames)
        ck->line_first_call = f.call;
    ck->line_has_frames = true;
    ck->line_chain = f.chain;
}

// A title whose parts take more than the title width: a part is left out.
void check_title_width(const char* kind)
{
    static const char* const kinds[TITLE_KINDS] = {"EH", "OH", "EF", "OF"};
    int k = 0;
    while (k < TITLE_KINDS - 1 && std::strcmp(kinds[k], kind) != 0)
        k++;
    const Title& t = title_of(static_cast<TitleKind>(k));
    int16_t number = page.current_page;
    long w = line_width(t.buf, number) + line_width(t.centre, number) +
        line_width(t.right, number);
    long ow = params.title_width.s[0];
    std::string key = ck->title_place.file + ":" + std::to_string(ck->title_place.line);
    if (w <= ow || !ck->titles_told.insert(key).second)
        return;
    add_plain(ck->title_place, "past-margin",
              "title of " + std::to_string(w) + " columns is wider than the title width (.OW " +
                  std::to_string(ow) + "): a part that does not fit is left out" +
                  past_carriage(w));
}

void title_begins(const char* kind)
{
    ck->in_title = true;
    auto it = ck->titles.find(kind);
    ck->title_place = it != ck->titles.end() ? it->second.first : ck->line_place;
    ck->title_text = it != ck->titles.end() ? it->second.second : std::string();
    check_title_width(kind);
}

// The control codes of a device line, in its order.
std::vector<int> device_codes(const char* text)
{
    std::vector<int> values;
    for (const char* p = text; *p != 0; ++p)
        if (is_code(*p))
            values.push_back(static_cast<unsigned char>(*p));
    return values;
}

// The codes of a text line's device line: the first of those waiting,
// when they are the same codes.
std::vector<Code> waiting_codes(const std::vector<int>& values)
{
    std::vector<Code> held(values.size());
    bool same = !ck->codes_lost && ck->codes.size() >= values.size();
    for (size_t k = 0; same && k < values.size(); ++k)
        same = ck->codes[k].value == values[k];
    if (!same) {
        lose_codes();
        return held;
    }
    auto end = ck->codes.begin() + static_cast<std::ptrdiff_t>(values.size());
    std::move(ck->codes.begin(), end, held.begin());
    ck->codes.erase(ck->codes.begin(), end);
    return held;
}

// The codes of a title's device line, at their columns of its command
// line when they are all there, in the same order.
std::vector<Code> title_codes(const std::vector<int>& values)
{
    std::vector<Code> held(values.size());
    std::vector<int> columns;
    const std::string& t = ck->title_text;
    for (size_t i = 0; i < t.size(); ++i)
        if (is_code(t[i]))
            columns.push_back(static_cast<int>(i));
    for (size_t k = 0; k < values.size() && columns.size() == values.size(); ++k) {
        if (static_cast<unsigned char>(t[static_cast<size_t>(columns[k])]) != values[k])
            return std::vector<Code>(values.size());
        held[k].value = values[k];
        held[k].place = ck->title_place;
        held[k].place.column = columns[k] + 1;
    }
    return held;
}

// A device line is printed: its codes that the sweeps meet, in the order
// they meet them (as the sweep reads the line: a pair's second character
// is no code of its own, and a line end stops it), wait for their messages.
void line_prints(const char* text)
{
    ck->printing.clear();
    if ((!ck->in_title && ck->codes.empty()) || !has_code(text))
        return;   // no code waits for it: any it holds is placed where the run is
    std::vector<int> values = device_codes(text);
    std::vector<Code> held =
        ck->in_title ? title_codes(values) : waiting_codes(values);
    ck->printing_told = 0;
    size_t k = 0;   // the code of held that the next one is
    for (size_t i = 0; text[i] != 0; ++i) {
        int cls = char_class(static_cast<unsigned char>(text[i]));
        if (cls == CLS_LINE_END)
            break;
        if (cls == CLS_TRANSLATION || cls == CLS_CONTROL) {
            if (text[i + 1] == 0)
                break;
            k += is_code(text[++i]) ? 1 : 0;
        } else if (cls == CLS_OTHER) {
            ck->printing.push_back(held[k++]);
        }
    }
}

void on_where(WhereEvent event, const char* text)
{
    switch (event) {
    case WHERE_LINE_BEGINS: line_begins(); break;
    case WHERE_LINE_READ: text ? line_read(text) : input_ends(); break;
    case WHERE_REFERENCE:
        ck->ref_pending = true;
        ck->ref_direct = pushback_count == 0;
        ck->ref_place = ck->ref_direct ? fresh_place() : reading_place();
        break;
    case WHERE_EXPANSION: expansion(text); break;
    case WHERE_TITLE_BEGINS: title_begins(text); break;
    case WHERE_TITLE_ENDS: ck->in_title = false; break;
    case WHERE_LINE_PRINTS: line_prints(text); break;
    }
}

// What the names tap tells: the definitions, references, files and titles.

std::string without_newline(const char* text)
{
    std::string s = text;
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

Place command_place()
{
    Place p = ck->line_place;
    p.column = 1;
    return p;
}

Definition* open_record()
{
    return ck->open_definition >= 0
        ? &ck->out.definitions[static_cast<size_t>(ck->open_definition)]
        : nullptr;
}

void record_definition(DefinitionKind kind, const NameInfo& n, bool closed)
{
    if (!ck->record)
        return;
    Definition d;
    d.kind = kind;
    d.name = n.name;
    d.place = command_place();
    d.closed = closed;
    if (kind == DefinitionKind::String)
        d.value = n.text;
    d.number = n.number;
    ck->out.definitions.push_back(d);
}

void definition_opens(const NameInfo& n)
{
    bool macro = n.kind == NAMED_MACRO;
    OpenDefinition& o = ck->open_def;
    o.on = true;
    o.macro = macro;
    o.name = n.name;
    o.place = command_place();
    o.stream = ck->stream;
    o.last_line = o.place.line;
    o.lines = 0;
    o.first_diagnostic = ck->out.diagnostics.size();
    if (macro && !o.name.empty())
        ck->macro_defs[o.name] = o.place;
    record_definition(macro ? DefinitionKind::Macro : DefinitionKind::Diversion, n, false);
    if (ck->record)
        ck->open_definition = static_cast<int>(ck->out.definitions.size()) - 1;
}

void body_line(const NameInfo& n)
{
    OpenDefinition& o = ck->open_def;
    if (n.kind == NAMED_DIVERSION)
        ck->diverted[o.name].push_back(ck->line_place);
    o.lines++;
    if (ck->line_place.file == o.place.file)
        o.last_line = ck->line_place.line;
    Definition* d = open_record();
    if (d == nullptr)
        return;
    d->lines++;
    if (n.kind == NAMED_MACRO)
        d->body.push_back(without_newline(n.text));
}

void definition_closes(const NameInfo& n)
{
    ck->open_def.on = false;
    Definition* d = open_record();
    if (d != nullptr) {
        d->closed = n.number != 0;
        if (d->closed)
            d->end = command_place();
    }
    ck->open_definition = -1;
}

void value_set(const NameInfo& n)
{
    bool string = n.kind == NAMED_STRING;
    if (string)
        ck->string_defs[n.name] = command_place();
    else
        ck->register_names.insert(n.name);
    record_definition(string ? DefinitionKind::String : DefinitionKind::Register, n, true);
}

ReferenceKind reference_kind(NameKind kind)
{
    switch (kind) {
    case NAMED_MACRO: return ReferenceKind::Macro;
    case NAMED_REGISTER: return ReferenceKind::Register;
    case NAMED_PAGE_NUMBER: return ReferenceKind::PageNumber;
    case NAMED_UNDEFINED: return ReferenceKind::Undefined;
    default: return ReferenceKind::String;
    }
}

void resolved(const NameInfo& n)
{
    if (!ck->record)
        return;
    Reference r;
    r.kind = reference_kind(n.kind);
    r.name = n.name;
    r.value = n.text;
    r.number = n.number;
    int size = static_cast<int>(std::strlen(n.name));
    if (r.kind == ReferenceKind::Macro) {
        r.place = command_place();
        r.length = ck->line_expanded ? 0 : size + 1;
    } else {
        r.place = ck->ref_place;
        r.length = ck->ref_direct ? size + 2 : 0;
    }
    ck->out.references.push_back(r);
}

void file_named(const NameInfo& n)
{
    if (n.number < 0) {
        ck->missing_name = outside(n.name);
        ck->refused = ck->refusing;
    }
    ck->refusing.clear();
    if (!ck->record)
        return;
    FileOpened f;
    f.name = n.name;
    f.included = n.kind == NAMED_SOURCE;
    f.opened = n.number >= 0;
    if (f.included)
        f.place = command_place();
    ck->out.files.push_back(f);
}

void title_set(const NameInfo& n)
{
    std::string command = n.name;
    std::pair<Place, std::string> title{command_place(), without_newline(n.text)};
    if (command == "HE" || command == "FO") {
        ck->titles[command == "HE" ? "EH" : "EF"] = title;
        ck->titles[command == "HE" ? "OH" : "OF"] = title;
    } else {
        ck->titles[command] = title;
    }
    if (ck->record)
        ck->out.titles.push_back({n.name, title.second, title.first});
}

void on_names(const NameInfo& n)
{
    switch (n.event) {
    case NAME_OPENS: definition_opens(n); break;
    case NAME_BODY_LINE: body_line(n); break;
    case NAME_CLOSES: definition_closes(n); break;
    case NAME_SETS: value_set(n); break;
    case NAME_RESOLVED: resolved(n); break;
    case NAME_FILE: file_named(n); break;
    case NAME_TITLE: title_set(n); break;
    }
}

// What kelvo-check makes of a message of the formatter.
enum class Kind { Ignore, Line, Word, Printed, Reference, ArgumentFile, IncludedFile, Join, Setup };

struct Rule {
    const char* fmt;
    Kind kind;
};

const Rule rules[] = {
    {MSG_SIGN_ON_1, Kind::Ignore},
    {MSG_SIGN_ON_2, Kind::Ignore},
    {MSG_SIGN_ON_3, Kind::Ignore},
    {MSG_NOW_PROCESSING, Kind::Ignore},
    {MSG_DONE_PROCESSING, Kind::Ignore},
    {MSG_END_OF_KEYBOARD, Kind::Ignore},
    {MSG_PROMPT_LETTER, Kind::Ignore},
    {MSG_CLOSING, Kind::Ignore},
    {MSG_CLOSED_OK, Kind::Ignore},
    {MSG_REWRITTEN, Kind::Ignore},
    {MSG_SAY, Kind::Ignore},   // .SA: the document's own message
    {MSG_LIST_SEPARATOR, Kind::Ignore},
    {MSG_LIST_STRINGS, Kind::Ignore},
    {MSG_LIST_STRING_AT, Kind::Ignore},
    {MSG_LIST_STRING_NAME, Kind::Ignore},
    {MSG_LIST_STRING_TEXT, Kind::Ignore},
    {MSG_LIST_MACROS, Kind::Ignore},
    {MSG_LIST_MACRO_NAME, Kind::Ignore},
    {MSG_LIST_MACRO_BODY, Kind::Ignore},
    {MSG_LIST_REGISTERS, Kind::Ignore},
    {MSG_LIST_REGISTER_NAME, Kind::Ignore},
    {MSG_LIST_REGISTER_VALUE, Kind::Ignore},
    {MSG_LIST_DIVERSIONS, Kind::Ignore},
    {MSG_LIST_DIVERSION_NAME, Kind::Ignore},
    {MSG_LIST_DIVERSION_COUNTS, Kind::Ignore},
    {MSG_LIST_DIVERSION_STATE, Kind::Ignore},
    {MSG_ILL_FORMED, Kind::Word},
    {MSG_WEIRD_CHARACTER, Kind::Printed},
    {MSG_PLEASE_DEFINE, Kind::Reference},
    {MSG_CANNOT_OPEN_SOURCE, Kind::ArgumentFile},
    {MSG_CANNOT_OPEN_INCLUDED, Kind::IncludedFile},
    {MSG_STRING_REDEFINED_2, Kind::Join},
    {MSG_DOUBLE_ACCESS_2, Kind::Join},
    {MSG_BAD_SIZE_SETTING, Kind::Setup},
    {MSG_BAD_ENCODING, Kind::Setup},
    {MSG_BAD_CHARSET, Kind::Setup},
    {MSG_NO_CHAR_IN_CHARSET, Kind::Ignore},    // the charset check places it
    {MSG_NO_CODE_IN_CHARSET, Kind::Ignore},
    {MSG_TOO_MANY_CHARACTERS, Kind::Ignore},   // the char-limit check places it
};

Kind kind_of(const char* fmt)
{
    auto known = ck->kinds.find(fmt);
    if (known != ck->kinds.end())
        return static_cast<Kind>(known->second);
    Kind kind = Kind::Line;
    for (const Rule& r : rules)
        if (std::strcmp(r.fmt, fmt) == 0) {
            kind = r.kind;
            break;
        }
    ck->kinds[fmt] = static_cast<int>(kind);
    return kind;
}

// The message on one line: no bell, no blank lines around it.
std::string clean(const char* text)
{
    std::string s;
    for (const char* p = text; *p != 0; ++p) {
        if (*p == 7)
            continue;
        if (*p == '\n' || *p == '\r') {
            if (!s.empty() && s.back() != ' ' && p[1] != '>')
                s += ' ';
            continue;
        }
        s += *p;
    }
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// The column of the control pair in word, which stands at `at` of its line.
int pair_column(size_t at, const std::string& word)
{
    size_t pair = word.find(static_cast<char>(params.CF.s[0]));
    return static_cast<int>(at + (pair == std::string::npos ? 0 : pair)) + 1;
}

// The place of the control pair in a word that the filler found ill-formed.
Place word_place(const std::string& word)
{
    if (ck->in_title) {
        Place p = ck->title_place;
        size_t at = ck->title_text.find(word);
        if (at != std::string::npos)
            p.column = pair_column(at, word);
        return p;
    }
    size_t at = ck->line_expanded ? std::string::npos : source_line_text().find(word);
    if (at == std::string::npos)
        return line_column(0);
    Place p = ck->line_place;
    p.column = pair_column(at, word);
    return p;
}

// A reference to no string or register, with the defined name nearest to it.
int undefined_reference(const std::string& name)
{
    pop_done();
    std::vector<std::string> names;
    for (const auto& r : ck->register_names)
        names.push_back(outside(r));
    for (const auto& s : ck->string_defs)
        names.push_back(outside(s.first));
    std::string near = nearest_name(name, names);
    int at = add(ck->ref_place, "undefined-string",
                 "string " + name +
                     " is not defined: kelvo would ask for its value at the console" +
                     (near.empty() ? "" : "; did you mean " + near + "?"),
                 inner_chain());
    if (at >= 0)
        ck->out.diagnostics[static_cast<size_t>(at)].suggestion = near;
    return at;
}

std::vector<Origin> text_chain()
{
    return ck->in_title ? std::vector<Origin>{} : ck->line_chain;
}

// A message in the formatter's own terms, in the writer's words.
int reworded(const char* fmt, const std::string& text, const Reworded& r)
{
    bool at_reference = std::strcmp(fmt, MSG_DOUBLE_ACCESS_1) == 0 && ck->reference_expanding;
    Place at = std::strcmp(fmt, MSG_ILL_FORMED) == 0 ? word_place(bracketed(text))
        : at_reference                               ? ck->ref_place
                                                     : current_place();
    int i = add(at, r.check, r.message + limit_hint(fmt), text_chain());
    if (i >= 0)
        ck->out.diagnostics[static_cast<size_t>(i)].formatter_message = text;
    return i;
}

// A control code that a sweep met, at its own character when the device
// line's codes are known and the message names it, else where the run is.
int printed_code(const std::string& text)
{
    if (!ck->printing.empty()) {
        const Code& c = ck->printing[ck->printing_told++ % ck->printing.size()];
        size_t number = text.rfind(' ') + 1;
        if (c.place.line > 0 && std::strtol(text.c_str() + number, nullptr, 8) == c.value)
            return add_noted(c.place, "formatter", text, c.chain, c.via);
    }
    return add(current_place(), "formatter", text, text_chain());
}

int diagnose(Kind kind, const char* fmt, const std::string& text)
{
    Reworded r;
    if (reword(fmt, text, &r))
        return reworded(fmt, text, r);
    switch (kind) {
    case Kind::Word: return add(word_place(bracketed(text)), "formatter", text, text_chain());
    case Kind::Printed: return printed_code(text);
    case Kind::Reference: return undefined_reference(bracketed(text));
    case Kind::ArgumentFile:
        return add_plain(Place{ck->missing_name, 1, 1}, "missing-file",
                         "cannot open " + ck->missing_name + ck->refused);
    case Kind::IncludedFile:
        return add(ck->line_place, "missing-file",
                   "cannot open " + ck->missing_name + " named by .SO" + ck->refused,
                   ck->line_chain);
    default: return add(current_place(), "formatter", text + limit_hint(fmt), text_chain());
    }
}

// The messages of a full table or a definition begun inside another.
bool is_limit(const char* fmt)
{
    return std::strcmp(fmt, MSG_POOL_OVERFLOW) == 0 || std::strcmp(fmt, MSG_TR_TABLE_FULL) == 0 ||
        std::strcmp(fmt, MSG_PUSHBACK_FULL) == 0 || std::strcmp(fmt, MSG_DOUBLE_ACCESS_1) == 0;
}

// A limit reached while a definition is open that nothing closes: the
// message becomes a note of the open definition's error.
bool absorb_limit(const char* fmt, const std::string& text)
{
    if (!ck->open_def.on || !is_limit(fmt) || ck->disabled.count("unclosed") ||
        closing_follows())
        return false;
    int at = tell_unclosed();
    Reworded r;
    if (at >= 0)
        ck->out.diagnostics[static_cast<size_t>(at)].notes.push_back(
            {current_place(), "the run ends here: " + (reword(fmt, text, &r) ? r.message : text)});
    ck->last_message = at;
    ck->joins_note = true;
    return true;
}

void join(const std::string& text)
{
    if (ck->last_message < 0)
        return;
    Diagnostic& d = ck->out.diagnostics[static_cast<size_t>(ck->last_message)];
    if (ck->joins_note || ck->last_repeated)
        return;   // the note says it in the writer's words, or the text is there already
    (d.formatter_message.empty() ? d.message : d.formatter_message) += " " + text;
}

void on_message(const char* fmt, const char* text)
{
    Kind kind = kind_of(fmt);
    std::string s = clean(text);
    if (kind == Kind::Join) {
        join(s);
        return;
    }
    ck->joins_note = false;
    if (kind == Kind::Ignore) {
        ck->last_message = -1;
    } else if (kind == Kind::Setup) {
        ck->out.setup_error = "kelvo-check: " + s.substr(std::strlen("kelvo: "));
    } else if (!absorb_limit(fmt, s)) {
        ck->last_message = diagnose(kind, fmt, s);
    }
}

void on_exit(int status)
{
    if (status == 0 || !ck->out.setup_error.empty())
        return;
    ck->out.fatal = true;
    if (ck->last_message < 0)
        ck->last_message = add(current_place(), "formatter",
                               "the run ends here with exit status " + std::to_string(status),
                               ck->line_chain);
    if (ck->last_message >= 0)
        ck->out.diagnostics[static_cast<size_t>(ck->last_message)].level = Level::Error;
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
int on_open(const char* name, bool writing)
{
    std::string key = sandbox::DiversionMemory::key(name);
    ck->opening_diversion.clear();
    int fd = ck->memory.open(name, writing);
    if (writing && fd >= 0)
        ck->diverted[key].clear();
    if (!writing && fd != OPEN_NOT_TAKEN)
        ck->opening_diversion = key;
    return fd;
}

void on_read_open(const char* name, int handle)
{
    Source s;
    s.diversion = ck->opening_diversion;
    s.name = s.diversion.empty() ? shown_name(name) : s.diversion;
    ck->opening_diversion.clear();
    ck->sources[handle] = s;
}

// The overlay that a name opened for reading takes, or null.
const std::string* overlay_for(const char* name)
{
    if (ck->overlays == nullptr || ck->overlays->empty())
        return nullptr;
    std::string path = absolute_path(name);
    bool exists = access(name, F_OK) == 0;
    const std::string* folded = nullptr;
    for (const auto& o : *ck->overlays) {
        std::string key = absolute_path(o.first.c_str());
        if (key == path)
            return &o.second;
        if (!exists && folded == nullptr && upper(key) == upper(path))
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

// True when the name kelvo would open for reading is standard input: a
// descriptor's name (/dev/stdin, /dev/fd/N, /proc/self/fd/N) or the pipe,
// terminal or device that descriptor 0 is.
bool is_standard_input(const char* name)
{
    std::string path = shown_name(name);
    std::string full = absolute_path(path.c_str());
    for (const char* prefix : {"/dev/stdin", "/dev/fd/", "/proc/self/fd/", "/proc/thread-self/"})
        if (full.compare(0, std::strlen(prefix), prefix) == 0)
            return true;
    struct stat in, named;
    return fstat(0, &in) == 0 && !S_ISREG(in.st_mode) && stat(path.c_str(), &named) == 0 &&
        in.st_dev == named.st_dev && in.st_ino == named.st_ino;
}

// Opens go to the diversions in memory first, then to the overlays;
// standard input is never read.
int open_file(const char* name, bool writing)
{
    int taken = on_open(name, writing);
    if (writing || taken != OPEN_NOT_TAKEN)
        return taken;
    if (is_standard_input(name)) {
        ck->refusing = ": it is standard input, which kelvo-check does not read";
        return -1;
    }
    const std::string* text = overlay_for(name);
    ck->opening_overlay = text;
    return text != nullptr ? memory_text(*text) : OPEN_NOT_TAKEN;
}

void read_opened(const char* name, int handle)
{
    on_read_open(name, handle);
    ck->sources[handle].overlay = ck->opening_overlay;
    ck->opening_overlay = nullptr;
}

void drop_byte(unsigned char) {}

void set_taps(bool on)
{
    set_where_taps(on ? on_fresh : nullptr, on ? on_where : nullptr);
    set_names_tap(on ? on_names : nullptr);
    set_message_tap(on ? on_message : nullptr);
    set_exit_tap(on ? on_exit : nullptr);
    set_open_taps(on ? open_file : nullptr, on ? read_opened : nullptr);
    set_output_tap(on ? drop_byte : nullptr);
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

namespace {

// The names and texts of an outcome in UTF-8, read right after its run.
void show_outside(Outcome& o)
{
    for (Definition& d : o.definitions) {
        d.name = outside(d.name);
        d.value = outside(d.value);
        for (std::string& line : d.body)
            line = outside(line);
    }
    for (Reference& r : o.references) {
        r.name = outside(r.name);
        r.value = outside(r.value);
    }
    for (FileOpened& f : o.files)
        f.name = outside(f.name);
    for (TitleSet& t : o.titles)
        t.text = outside(t.text);
}

}   // namespace

Outcome run_check(const RunOptions& options)
{
    Checker c;
    c.disabled = options.disabled;
    c.overlays = &options.overlays;
    c.record = options.names;
    ck = &c;
    std::vector<std::string> copy{"kelvo-check"};
    copy.insert(copy.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    start_encoding_checks();
    set_taps(true);
    kelvo_run(static_cast<int>(copy.size()), argv.data());
    set_taps(false);
    show_outside(c.out);
    auto taken = std::remove_if(c.out.diagnostics.begin(), c.out.diagnostics.end(),
                                [](const Diagnostic& d) { return d.check.empty(); });
    c.out.diagnostics.erase(taken, c.out.diagnostics.end());
    finish_encoding_checks();
    ck = nullptr;
    return c.out;
}

}   // namespace kc
