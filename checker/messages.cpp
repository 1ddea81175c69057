// The formatter's messages as diagnostics: what each message is, where its
// cause stands, and the message's parts joined.
#include "checker/engine.h"

#include <cstdlib>
#include <cstring>

#include "base/params.h"
#include "checker/message_rules.h"
#include "checker/wording.h"

namespace kc {

namespace {

// The row of a message, found once for each format.
const MessageRule& rule_for(Checker& ck, const char* fmt)
{
    auto known = ck.messages.rules.find(fmt);
    if (known != ck.messages.rules.end())
        return *known->second;
    const MessageRule& rule = rule_of(fmt);
    ck.messages.rules[fmt] = &rule;
    return rule;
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
    size_t at = ck.reading.line_expanded ? std::string_view::npos : source_line_text(ck).find(word);
    if (at == std::string_view::npos)
        return line_column(ck, 0);
    Place p = ck.reading.line_place;
    p.column = pair_column(at, word);
    return p;
}

// A reference name that no writer means: one that begins with a blank, or
// one that runs on past REFERENCE_NAME_LONG characters (a lone reference
// character, most often, which takes the text after it as a name).
bool odd_reference_name(const std::string& name)
{
    return !name.empty() && (name[0] == ' ' || columns_of(name) > REFERENCE_NAME_LONG);
}

// A name shown in a message: its first REFERENCE_NAME_LONG characters.
std::string shown_start(const std::string& name)
{
    if (columns_of(name) <= REFERENCE_NAME_LONG)
        return name;
    size_t at = 0;
    for (int n = 0; at < name.size() && n <= REFERENCE_NAME_LONG; ++at)
        n += (static_cast<unsigned char>(name[at]) & 0xC0) != 0x80;
    return name.substr(0, at - 1) + "...";
}

// The reference character as the writer reads it.
std::string reference_character()
{
    return outside(std::string(1, static_cast<char>(params.ref_char.s[0])));
}

// A reference whose name no writer means: the reference character stood
// alone; the fix doubles it.
int odd_reference(Checker& ck, const std::string& name, int length)
{
    std::string ic = reference_character();
    int at = add(ck, ck.reading.ref_place, Check::REFERENCE_NAME,
                 "a reference to a string named \"" + shown_start(name) + "\" (" +
                     (name[0] == ' ' ? "its name begins with a blank" : "a name this long") +
                     "): " + ic + " begins a reference; write " + ic + ic + " for a " + ic +
                     " of its own",
                 inner_chain(ck));
    if (at >= 0 && length > 0) {
        Diagnostic& d = ck.store.out.diagnostics[static_cast<size_t>(at)];
        d.length = length;
        d.fixes.push_back({ck.reading.ref_place, 0, ic, "Write " + ic + ic + " for a " + ic});
    }
    return at;
}

// A reference to no string or register, with the defined name nearest to it.
int undefined_reference(Checker& ck, const std::string& name)
{
    pop_done(ck);
    int length = ck.reading.ref_direct ? reference_columns(ck, columns_of(name)) : 0;
    if (odd_reference_name(name) && !ck.store.disabled[static_cast<size_t>(Check::REFERENCE_NAME)])
        return odd_reference(ck, name, length);
    std::vector<std::string> names;
    for (const auto& r : ck.names.register_names)
        names.push_back(outside(r));
    for (const auto& s : ck.names.string_defs)
        names.push_back(outside(s.first));
    std::string near = nearest_name(name, names);
    int at = add(ck, ck.reading.ref_place, Check::UNDEFINED_STRING,
                 "string " + name +
                     " is not defined: kelvo would ask for its value at the console" +
                     (near.empty() ? "" : "; did you mean " + near + "?"),
                 inner_chain(ck));
    if (at < 0)
        return at;
    Diagnostic& d = ck.store.out.diagnostics[static_cast<size_t>(at)];
    d.suggestion = near;
    d.length = length;
    if (!near.empty() && length > 0) {
        Place from = ck.reading.ref_place;
        from.column++;
        d.fixes.push_back({from, columns_of(name), near, "Change to " + near});
    }
    return at;
}

Chain text_chain(Checker& ck)
{
    return ck.lines.in_title ? nullptr : ck.reading.line_chain;
}

// Where a message of the text being handled stands, by its kind.
Place message_place(Checker& ck, const MessageRule& rule, const std::string& text)
{
    if (rule.kind == MessageKind::WORD)
        return word_place(ck, bracketed(text));
    if (rule.kind == MessageKind::DEFINITION && ck.reading.reference_expanding)
        return ck.reading.ref_place;
    return current_place(ck);
}

// A message in the formatter's own terms, in the writer's words.
int reworded(Checker& ck, const MessageRule& rule, const std::string& text)
{
    Check check = rule.check;
    std::string words = rule.words(text, &check);
    int i = add(ck, message_place(ck, rule, text), check, words + limit_hint(rule.limit),
                text_chain(ck));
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
            return add_noted(ck, c.place, Check::FORMATTER, text, c.chain, c.via);
    }
    return add(ck, current_place(ck), Check::FORMATTER, text, text_chain(ck));
}

// An unknown command, with the macro or command nearest to its word.
int unknown_command(Checker& ck, const MessageRule& rule, const std::string& text)
{
    int length = 0;
    std::string near = nearest_command(ck, bracketed(text), &length);
    Place from = line_column(ck, 1);
    int at = add(ck, current_place(ck), rule.check,
                 text + (near.empty() ? "" : "; did you mean " + near + "?"), text_chain(ck));
    if (at < 0 || near.empty())
        return at;
    Diagnostic& d = ck.store.out.diagnostics[static_cast<size_t>(at)];
    d.suggestion = near;
    if (!ck.reading.line_expanded && !ck.reading.line_has_frames && !ck.lines.in_title)
        d.fixes.push_back({from, length, near, "Change to " + near});
    return at;
}

int diagnose(Checker& ck, const MessageRule& rule, const std::string& text)
{
    if (rule.words != nullptr)
        return reworded(ck, rule, text);
    switch (rule.kind) {
    case MessageKind::PRINTED: return printed_code(ck, text);
    case MessageKind::COMMAND: return unknown_command(ck, rule, text);
    case MessageKind::REFERENCE: return undefined_reference(ck, bracketed(text));
    case MessageKind::ARGUMENT_FILE:
        return add_plain(ck, Place{ck.names.missing_name, 1, 1}, rule.check,
                         "cannot open " + ck.names.missing_name + ck.names.refused);
    case MessageKind::INCLUDED_FILE:
        return add(ck, ck.reading.line_place, rule.check,
                   "cannot open " + ck.names.missing_name + " named by .SO" + ck.names.refused,
                   ck.reading.line_chain);
    default:
        return add(ck, message_place(ck, rule, text), rule.check, text + limit_hint(rule.limit),
                   text_chain(ck));
    }
}

// A limit reached while a definition is open that nothing closes: the
// message becomes a note of the open definition's error.
bool absorb_limit(Checker& ck, const MessageRule& rule, const std::string& text)
{
    if (!ck.names.open_def.on || rule.limit == MessageLimit::NONE ||
        ck.store.disabled[static_cast<size_t>(Check::UNCLOSED)] || closing_follows(ck))
        return false;
    int at = tell_unclosed(ck);
    Check check = rule.check;
    if (at >= 0)
        ck.store.out.diagnostics[static_cast<size_t>(at)].notes.push_back(
            {current_place(ck),
             "the run ends here: " + (rule.words ? rule.words(text, &check) : text)});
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
    const MessageRule& rule = rule_for(ck, fmt);
    std::string s = clean(text);
    if (rule.kind == MessageKind::JOIN) {
        join(ck, s);
        return;
    }
    ck.messages.joins_note = false;
    if (rule.kind == MessageKind::IGNORE || rule.kind == MessageKind::PART) {
        ck.messages.last_message = -1;
    } else if (rule.kind == MessageKind::SETUP) {
        ck.store.out.setup_error = "kelvo-check: " + s.substr(std::strlen("kelvo: "));
    } else if (!absorb_limit(ck, rule, s)) {
        ck.messages.last_message = diagnose(ck, rule, s);
    }
}

void run_ends(Checker& ck, int status)
{
    if (status == 0 || !ck.store.out.setup_error.empty())
        return;
    ck.store.out.fatal = true;
    if (ck.messages.last_message < 0)
        ck.messages.last_message = add(
            ck, current_place(ck), Check::FORMATTER,
            "the run ends here with exit status " + std::to_string(status), ck.reading.line_chain);
    if (ck.messages.last_message >= 0)
        ck.store.out.diagnostics[static_cast<size_t>(ck.messages.last_message)].level =
            Level::Error;
}

}   // namespace kc
