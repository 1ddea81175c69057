// The formatter's messages as diagnostics: what each message is, where its
// cause stands, and the message's parts joined.
#include "checker/engine.h"

#include <cstdlib>
#include <cstring>

#include "base/messages.h"
#include "base/params.h"
#include "checker/wording.h"

namespace kc {

namespace {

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
    {MSG_NO_CHAR_IN_CHARSET, Kind::Ignore},   // the charset check places it
    {MSG_NO_CODE_IN_CHARSET, Kind::Ignore},
    {MSG_TOO_MANY_CHARACTERS, Kind::Ignore},   // the char-limit check places it
};

Kind kind_of(Checker& ck, const char* fmt)
{
    auto known = ck.messages.kinds.find(fmt);
    if (known != ck.messages.kinds.end())
        return static_cast<Kind>(known->second);
    Kind kind = Kind::Line;
    for (const Rule& r : rules)
        if (std::strcmp(r.fmt, fmt) == 0) {
            kind = r.kind;
            break;
        }
    ck.messages.kinds[fmt] = static_cast<int>(kind);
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
Place word_place(Checker& ck, const std::string& word)
{
    if (ck.lines.in_title) {
        Place p = ck.lines.title_place;
        size_t at = ck.lines.title_text.find(word);
        if (at != std::string::npos)
            p.column = pair_column(at, word);
        return p;
    }
    size_t at = ck.reading.line_expanded ? std::string::npos : source_line_text(ck).find(word);
    if (at == std::string::npos)
        return line_column(ck, 0);
    Place p = ck.reading.line_place;
    p.column = pair_column(at, word);
    return p;
}

// A reference to no string or register, with the defined name nearest to it.
int undefined_reference(Checker& ck, const std::string& name)
{
    pop_done(ck);
    std::vector<std::string> names;
    for (const auto& r : ck.names.register_names)
        names.push_back(outside(r));
    for (const auto& s : ck.names.string_defs)
        names.push_back(outside(s.first));
    std::string near = nearest_name(name, names);
    int at = add(ck, ck.reading.ref_place, "undefined-string",
                 "string " + name +
                     " is not defined: kelvo would ask for its value at the console" +
                     (near.empty() ? "" : "; did you mean " + near + "?"),
                 inner_chain(ck));
    if (at >= 0)
        ck.store.out.diagnostics[static_cast<size_t>(at)].suggestion = near;
    return at;
}

std::vector<Origin> text_chain(Checker& ck)
{
    return ck.lines.in_title ? std::vector<Origin>{} : ck.reading.line_chain;
}

// A message in the formatter's own terms, in the writer's words.
int reworded(Checker& ck, const char* fmt, const std::string& text, const Reworded& r)
{
    bool at_reference = std::strcmp(fmt, MSG_DOUBLE_ACCESS_1) == 0 &&
        ck.reading.reference_expanding;
    Place at = std::strcmp(fmt, MSG_ILL_FORMED) == 0 ? word_place(ck, bracketed(text))
        : at_reference                               ? ck.reading.ref_place
                                                     : current_place(ck);
    int i = add(ck, at, r.check, r.message + limit_hint(fmt), text_chain(ck));
    if (i >= 0)
        ck.store.out.diagnostics[static_cast<size_t>(i)].formatter_message = text;
    return i;
}

// A control code that a sweep met, at its own character when the device
// line's codes are known and the message names it, else where the run is.
int printed_code(Checker& ck, const std::string& text)
{
    if (!ck.lines.printing.empty()) {
        const Code& c = ck.lines.printing[ck.lines.printing_told++ % ck.lines.printing.size()];
        size_t number = text.rfind(' ') + 1;
        if (c.place.line > 0 && std::strtol(text.c_str() + number, nullptr, 8) == c.value)
            return add_noted(ck, c.place, "formatter", text, c.chain, c.via);
    }
    return add(ck, current_place(ck), "formatter", text, text_chain(ck));
}

int diagnose(Checker& ck, Kind kind, const char* fmt, const std::string& text)
{
    Reworded r;
    if (reword(fmt, text, &r))
        return reworded(ck, fmt, text, r);
    switch (kind) {
    case Kind::Word:
        return add(ck, word_place(ck, bracketed(text)), "formatter", text, text_chain(ck));
    case Kind::Printed: return printed_code(ck, text);
    case Kind::Reference: return undefined_reference(ck, bracketed(text));
    case Kind::ArgumentFile:
        return add_plain(ck, Place{ck.names.missing_name, 1, 1}, "missing-file",
                         "cannot open " + ck.names.missing_name + ck.names.refused);
    case Kind::IncludedFile:
        return add(ck, ck.reading.line_place, "missing-file",
                   "cannot open " + ck.names.missing_name + " named by .SO" + ck.names.refused,
                   ck.reading.line_chain);
    default: return add(ck, current_place(ck), "formatter", text + limit_hint(fmt), text_chain(ck));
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
bool absorb_limit(Checker& ck, const char* fmt, const std::string& text)
{
    if (!ck.names.open_def.on || !is_limit(fmt) || ck.store.disabled.count("unclosed") ||
        closing_follows(ck))
        return false;
    int at = tell_unclosed(ck);
    Reworded r;
    if (at >= 0)
        ck.store.out.diagnostics[static_cast<size_t>(at)].notes.push_back(
            {current_place(ck),
             "the run ends here: " + (reword(fmt, text, &r) ? r.message : text)});
    ck.messages.last_message = at;
    ck.messages.joins_note = true;
    return true;
}

void join(Checker& ck, const std::string& text)
{
    if (ck.messages.last_message < 0)
        return;
    Diagnostic& d = ck.store.out.diagnostics[static_cast<size_t>(ck.messages.last_message)];
    if (ck.messages.joins_note || ck.store.last_repeated)
        return;   // the note says it in the writer's words, or the text is there already
    (d.formatter_message.empty() ? d.message : d.formatter_message) += " " + text;
}

}   // namespace

void take_message(Checker& ck, const char* fmt, const char* text)
{
    Kind kind = kind_of(ck, fmt);
    std::string s = clean(text);
    if (kind == Kind::Join) {
        join(ck, s);
        return;
    }
    ck.messages.joins_note = false;
    if (kind == Kind::Ignore) {
        ck.messages.last_message = -1;
    } else if (kind == Kind::Setup) {
        ck.store.out.setup_error = "kelvo-check: " + s.substr(std::strlen("kelvo: "));
    } else if (!absorb_limit(ck, fmt, s)) {
        ck.messages.last_message = diagnose(ck, kind, fmt, s);
    }
}

void run_ends(Checker& ck, int status)
{
    if (status == 0 || !ck.store.out.setup_error.empty())
        return;
    ck.store.out.fatal = true;
    if (ck.messages.last_message < 0)
        ck.messages.last_message = add(
            ck, current_place(ck), "formatter",
            "the run ends here with exit status " + std::to_string(status), ck.reading.line_chain);
    if (ck.messages.last_message >= 0)
        ck.store.out.diagnostics[static_cast<size_t>(ck.messages.last_message)].level =
            Level::Error;
}

}   // namespace kc
