// The checking run: taps on the formatter that follow where each character
// comes from, the diagnostics made from its messages, and the checks of their own.
#include "checker/check.h"

#include "checker/encoding.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "base/limits.h"
#include "base/messages.h"
#include "base/output.h"
#include "base/params.h"
#include "base/text.h"
#include "commands/commands.h"
#include "definitions/definitions.h"
#include "driver/driver.h"
#include "format/format.h"
#include "input/input.h"
#include "input/where.h"
#include "input/words.h"
#include "platform/platform.h"
#include "platform/taps.h"
#include "sandbox/memory.h"
#include "text/chars.h"

namespace kc {

namespace {

// Most expansions that the notes of one diagnostic name (the innermost ones).
constexpr size_t CHAIN_MAX = 16;

// A file being read: the name shown for it and where its next byte stands.
struct Source {
    std::string name;
    std::string diversion;   // the diversion it reads back, or empty
    int line = 1, column = 1;
    int last_line = 1, last_column = 1;   // place of the latest byte
    LineCoding coding;                    // what the encoding checks keep of this line
    std::string text;                     // the line so far, as the formatter reads it
    std::string last_text;                // the line that the latest newline ended
    bool last_newline = false;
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

struct Mode {
    bool on = false;
    Place since;
};

struct Checker {
    std::set<std::string> disabled;
    Outcome out;
    std::map<int, Source> sources;   // by stream handle
    int stream = -1;                 // the stream of the latest byte
    std::map<std::string, Place> macro_defs, string_defs;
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
    bool awaiting_line = false, line_expanded = false, ref_pending = false;
    bool def_open = false, diverting = false;
    std::string def_name, div_name;
    Place def_place, div_place;
    Mode underline, strike;
    int level = 0;
    Place level_since;
    bool pool_told = false, pushback_told = false;
    int last_message = -1;   // the diagnostic made from the latest message
};

Checker* ck = nullptr;

std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(to_upper(static_cast<unsigned char>(c)));
    return s;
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

int add(const Place& at, const std::string& check, const std::string& message,
        const std::vector<Origin>& chain)
{
    if (ck->disabled.count(check))
        return -1;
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
             std::string("in ") + (o->macro ? "macro " : "string ") + o->name + " defined here"});
    }
    ck->out.diagnostics.push_back(d);
    return static_cast<int>(ck->out.diagnostics.size()) - 1;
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
    if (s.text.size() >= static_cast<size_t>(LINE_BUDGET))
        add_plain(source_place(s, s.line, LINE_BUDGET + 1), "long-line",
                  "line of " + std::to_string(s.text.size()) +
                      " characters: the line reader takes " + std::to_string(LINE_BUDGET) +
                      " as one line and the rest, from column " + std::to_string(LINE_BUDGET + 1) +
                      " and its line end, as another");
    if (s.line <= 2 && s.diversion.empty())
        check_declaration(s.text, source_place(s, s.line, 1));
    s.last_text = s.text;
    s.text.clear();
    s.line++;
    s.column = 1;
    end_coding_line(&s.coding);
    s.last_newline = true;
}

// One character as the formatter reads it (PIECE_NONE: bytes dropped),
// one column on; the checks are told its place first.
void take_char(Source& s, int ch)
{
    s.last_line = s.line;
    s.last_column = s.column;
    if (ck->awaiting_line) {
        ck->line_place = source_place(s, s.line, s.column);
        ck->awaiting_line = false;
    }
    if (ch == PIECE_NONE)
        return;
    if (ch == '\n') {
        end_source_line(s);
        return;
    }
    s.text += static_cast<char>(ch);
    s.column++;
    s.last_newline = false;
}

// The bytes of a plain run are a character each; those that the character
// source decoded one piece at a time come with the piece.
void on_fresh(int stream, const unsigned char* bytes, int n)
{
    ck->stream = stream;
    Source& s = ck->sources[stream];
    if (bytes == last_piece.raw && n == last_piece.bytes) {
        check_piece(last_piece, source_place(s, s.line, s.column), source_codeset(stream), &s.coding);
        take_char(s, last_piece.ch);
        return;
    }
    for (int i = 0; i < n; ++i) {
        check_plain_byte(bytes[i], source_place(s, s.line, s.column), &s.coding);
        take_char(s, fold_fresh_byte(bytes[i]));
    }
}

// The place of the index-th character of the line just read.
Place line_column(int index)
{
    if (!ck->line_expanded && !ck->line_has_frames) {
        Place p = ck->line_place;
        p.column = index + 1;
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
    ck->line_expanded = pushback_count > 0 && !ck->frames.empty();
    ck->awaiting_line = !ck->line_expanded;
    if (ck->line_expanded)
        ck->line_place = ck->frames.front().call;
}

// The word behind the command word of a line, up to a blank or, with
// name_chars, up to the first character that no name may hold.
std::string first_argument(const char* line, bool name_chars)
{
    std::string word;
    for (const char* s = skip_command_word(line); !ends_word(static_cast<unsigned char>(*s)); s++) {
        if (name_chars && !is_name_char(static_cast<unsigned char>(*s)))
            break;
        word += *s;
    }
    return word;
}

// The name of a .DS line: its first part between the delimiters.
std::string string_name(const char* line)
{
    const char* s = skip_command_word(line);
    char delim = *s;
    if (delim == 0 || delim == '\n')
        return "";
    std::string name;
    for (s++; *s != 0 && *s != delim && *s != '\n'; s++)
        name += *s;
    return name;
}

void command_line(const char* line)
{
    if (find_macro(line) != NULLPOS)
        return;   // a call: its expansion follows
    int cmd = recognise_command(line);
    if (cmd == CMD_DM) {
        ck->def_open = true;
        ck->def_name = first_argument(line, true);
        ck->def_place = ck->line_place;
        if (!ck->def_name.empty())
            ck->macro_defs[ck->def_name] = ck->line_place;
    } else if (cmd == CMD_DS) {
        ck->string_defs[string_name(line)] = ck->line_place;
    } else if (cmd == CMD_DI) {
        ck->diverting = true;
        ck->div_name = upper(first_argument(line, false));
        if (ck->div_name.empty())
            ck->div_name = "JUNK.$$$";
        ck->div_place = ck->line_place;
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

// Underlining, strike-through and the level, as the control pairs of a text line set them.
void scan_modes(const char* line)
{
    int cf = params.CF.s[0];
    for (int i = 0; line[i] != 0 && line[i + 1] != 0; ++i) {
        if (static_cast<unsigned char>(line[i]) != cf)
            continue;
        char c = line[++i];
        if (c == 'U' || c == 'u')
            switch_mode(&ck->underline, c == 'U', i - 1);
        if (c == 'X' || c == 'x')
            switch_mode(&ck->strike, c == 'X', i - 1);
        if ((c == '+' || c == '-') && ck->level == 0)
            ck->level_since = line_column(i - 1);
        if (c == '+')
            ck->level--;
        if (c == '-')
            ck->level++;
    }
}

void line_read(const char* line)
{
    ck->ref_pending = false;
    if (defining)
        return;   // a line of a macro body or a code sequence
    ck->def_open = false;
    if (ck->diverting) {
        if (line[0] == '.' && recognise_command(line) == CMD_ED)
            ck->diverting = false;
        else if (line[0] != '.' || find_macro(line) == NULLPOS)
            ck->diverted[ck->div_name].push_back(ck->line_place);
        return;
    }
    if (line[0] == '.') {
        command_line(line);
        return;
    }
    check_words(line);
    scan_modes(line);
}

void tell_mode(Mode* m, const char* what, const std::string& file)
{
    if (m->on)
        add_plain(m->since, "open-mode", std::string(what) + " is still on at the end of " + file);
    m->on = false;
}

void input_ends()
{
    auto it = ck->sources.find(infile);
    std::string file = it != ck->sources.end() ? it->second.name : "the input";
    if (defining && ck->def_open)
        add_plain(ck->def_place, "unclosed",
                  "macro " + ck->def_name + " has no .EM: the rest of " + file +
                      " went into its body");
    ck->def_open = false;
    if (ck->diverting)
        add_plain(ck->div_place, "unclosed",
                  "diversion " + ck->div_name + " has no .ED: the rest of " + file +
                      " went into it");
    ck->diverting = false;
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

void on_where(WhereEvent event, const char* text)
{
    switch (event) {
    case WHERE_LINE_BEGINS: line_begins(); break;
    case WHERE_LINE_READ: text ? line_read(text) : input_ends(); break;
    case WHERE_REFERENCE:
        ck->ref_pending = true;
        ck->ref_place = pushback_count == 0 ? fresh_place() : reading_place();
        break;
    case WHERE_EXPANSION: expansion(text); break;
    }
}

// What kelvo-check makes of a message of the formatter.
enum class Kind { Ignore, Line, Word, Reference, ArgumentFile, IncludedFile, Join, Setup };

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
    for (const Rule& r : rules)
        if (std::strcmp(r.fmt, fmt) == 0)
            return r.kind;
    return Kind::Line;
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

// The part of a message between its first "<" and its last ">".
std::string bracketed(const std::string& s)
{
    size_t a = s.find('<'), b = s.rfind('>');
    return a != std::string::npos && b != std::string::npos && b > a ? s.substr(a + 1, b - a - 1)
                                                                     : s;
}

std::string limit_hint(const char* fmt)
{
    if (std::strcmp(fmt, MSG_POOL_OVERFLOW) == 0 || std::strcmp(fmt, MSG_TR_TABLE_FULL) == 0)
        return " (the definition pool holds " + std::to_string(trtbl_size) +
            " bytes; KELVO_POOL=N enlarges it, up to " + std::to_string(TRTBL_MAX) + ")";
    if (std::strcmp(fmt, MSG_PUSHBACK_FULL) == 0)
        return " (the push-back buffer holds " + std::to_string(pushback_slots - 1) +
            " characters; KELVO_PUSHBACK=N enlarges it, up to " + std::to_string(PUSHBACK_MAX) +
            ")";
    return "";
}

// The place of the control pair in a word that the filler found ill-formed.
Place word_place(const std::string& word)
{
    size_t at = ck->line_expanded ? std::string::npos : source_line_text().find(word);
    if (at == std::string::npos)
        return line_column(0);
    size_t pair = word.find(static_cast<char>(params.CF.s[0]));
    Place p = ck->line_place;
    p.column = static_cast<int>(at + (pair == std::string::npos ? 0 : pair)) + 1;
    return p;
}

int diagnose(Kind kind, const char* fmt, const std::string& text)
{
    switch (kind) {
    case Kind::Word: return add(word_place(bracketed(text)), "formatter", text, ck->line_chain);
    case Kind::Reference:
        pop_done();
        return add(ck->ref_place, "undefined-string",
                   "string " + bracketed(text) +
                       " is not defined: kelvo would ask for its value at the console",
                   inner_chain());
    case Kind::ArgumentFile:
        return add_plain(Place{bracketed(text), 1, 1}, "missing-file",
                         "cannot open " + bracketed(text));
    case Kind::IncludedFile:
        return add(ck->line_place, "missing-file",
                   "cannot open " + bracketed(text) + " named by .SO", ck->line_chain);
    default: return add(ck->line_place, "formatter", text + limit_hint(fmt), ck->line_chain);
    }
}

void on_message(const char* fmt, const char* text)
{
    Kind kind = kind_of(fmt);
    std::string s = clean(text);
    if (kind == Kind::Ignore) {
        ck->last_message = -1;
    } else if (kind == Kind::Setup) {
        ck->out.setup_error = "kelvo-check: " + s.substr(std::strlen("kelvo: "));
    } else if (kind == Kind::Join) {
        if (ck->last_message >= 0)
            ck->out.diagnostics[static_cast<size_t>(ck->last_message)].message += " " + s;
    } else {
        ck->last_message = diagnose(kind, fmt, s);
    }
}

void on_exit(int status)
{
    if (status == 0 || !ck->out.setup_error.empty())
        return;
    ck->out.fatal = true;
    if (ck->last_message < 0)
        ck->last_message = add(ck->line_place, "formatter",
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

void drop_byte(unsigned char) {}

void set_taps(bool on)
{
    set_where_taps(on ? on_fresh : nullptr, on ? on_where : nullptr);
    set_message_tap(on ? on_message : nullptr);
    set_exit_tap(on ? on_exit : nullptr);
    set_open_taps(on ? on_open : nullptr, on ? on_read_open : nullptr);
    set_output_tap(on ? drop_byte : nullptr);
    detach_input(on);
}

}   // namespace

const std::vector<std::string>& check_names()
{
    static const std::vector<std::string> names = {"undefined-string", "unclosed",  "long-line",
                                                   "long-word",        "open-mode", "missing-file",
                                                   "high-byte",        "near-limit",
                                                   "malformed",        "zero-byte",
                                                   "charset",          "char-width",
                                                   "char-limit",       "coding"};
    return names;
}

Outcome run_check(const std::vector<std::string>& args, const std::set<std::string>& disabled)
{
    Checker c;
    c.disabled = disabled;
    ck = &c;
    std::vector<std::string> copy{"kelvo-check"};
    copy.insert(copy.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    start_encoding_checks();
    set_taps(true);
    kelvo_run(static_cast<int>(copy.size()), argv.data());
    set_taps(false);
    finish_encoding_checks();
    ck = nullptr;
    return c.out;
}

}   // namespace kc
