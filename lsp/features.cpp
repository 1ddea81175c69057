// Hover, definitions, references and completion from the names a run told.
#include "lsp/features.h"

#include <cstdio>

#include "device/device.h"

#include "lsp/names.h"
#include "lsp/vocabulary.h"

namespace klsp {

namespace {

// Lines of a macro's body that its hover shows.
constexpr size_t BODY_LINES_SHOWN = 5;

// The protocol's completion kinds used here.
enum CompletionKind { ITEM_FUNCTION = 3, ITEM_VARIABLE = 6, ITEM_KEYWORD = 14, ITEM_VALUE = 12 };

Json markdown(const std::string& text)
{
    return Json{{"kind", "markdown"}, {"value", text}};
}

// Text in a fenced block, so that no character of it is markup.
std::string fenced(const std::string& text)
{
    // Starts at three backticks and grows until the text no longer contains the fence. A text
    // holding a run of three gets a fence of four, and one holding four gets five, so nothing
    // inside can close the block early.
    std::string fence = "```";
    while (text.find(fence) != std::string::npos)
        fence += '`';
    return fence + "\n" + text + "\n" + fence;
}

// The hover text for a reference. d is the definition in force or null; when it is null the
// "defined at" part stays empty. Macro leaves the switch with a break because its text needs the
// body, which is put together below it.
std::string described(const kc::Reference& r, const kc::Definition* d)
{
    std::string at = d ? "\n\ndefined at " + where_of(*d) : "";
    switch (r.kind) {
    case kc::ReferenceKind::String: return "string **" + r.name + "**\n\n" + fenced(r.value) + at;
    case kc::ReferenceKind::Register:
        return "register **" + r.name + "** = " + std::to_string(r.number) + at;
    case kc::ReferenceKind::PageNumber: return "the page number, " + std::to_string(r.number);
    case kc::ReferenceKind::Undefined:
        return "**" + r.name + "** is not defined: kelvo would ask for its value at the console";
    case kc::ReferenceKind::Macro: break;
    }
    std::string body;
    // The test of d comes first in the condition, so a macro without a definition never reaches
    // the body. A body of 7 lines shows 5 and then "...", while one of exactly 5 shows no dots.
    for (size_t i = 0; d && i < d->body.size() && i < BODY_LINES_SHOWN; ++i)
        body += (i ? "\n" : "") + d->body[i];
    if (d && d->body.size() > BODY_LINES_SHOWN)
        body += "\n...";
    return "macro **" + r.name + "**" + at + (d ? "\n\n" + fenced(body) : "");
}

Json command_hover(const CommandInfo& c)
{
    // The table holds names without their dot, except "..", which is complete as it stands and
    // must not get a third.
    std::string name = std::string(c.name) == ".." ? ".." : std::string(".") + c.name;
    // Tests the first character, so an empty argument text leaves no trailing blank in the fenced
    // line.
    std::string args = *c.arguments ? " " + std::string(c.arguments) : "";
    return Json{{"contents", markdown(fenced(name + args) + "\n\n" + c.summary)}};
}

// Three cases, in this order: a pair from the built-in table, where a .PC definition found for it
// is shown as what is sent instead; a character that only a .PC defines; and one with neither. c
// is one character, possibly several bytes long.
std::string pair_text(const Cursor& at, const std::string& c)
{
    std::string code = code_line(at, "PC", c);
    // The table is looked up by a single char, so a UTF-8 sequence of several bytes skips it and
    // can only come from a .PC.
    const PairRule* p = c.size() == 1 ? control_pair(c[0]) : nullptr;
    if (p)
        return "`^" + c + "`: " + p->what +
            (code.empty() ? "" : "\n\nthe printer code defined for it is sent instead:\n\n" +
                                     fenced(code));
    if (!code.empty())
        return "`^" + c + "` sends the printer code\n\n" + fenced(code);
    return "`^" + c + "` does nothing: no `.PC` defines it";
}

// The bytes a code sequence sends, in decimal and in hexadecimal.
std::string bytes_text(const std::string& code)
{
    // Empty also when the sequence is wrong or was cut before its end. The hover then shows the
    // lines alone instead of a partial count.
    std::vector<int> bytes = code_bytes(code);
    if (bytes.empty())
        return "";
    std::string decimal, hex;
    for (int b : bytes) {
        // Room for two digits and the terminator: code_bytes masks its values to 0 to 255. The
        // bytes 27 and 69 give "it sends 2 bytes: 27 69 (hex 1B 45)". Each decimal brings its own
        // leading blank, which is why the colon below has none after it.
        char h[4];
        std::snprintf(h, sizeof h, "%02X", static_cast<unsigned>(b));
        decimal += " " + std::to_string(b);
        hex += std::string(hex.empty() ? "" : " ") + h;
    }
    std::string count = bytes.size() == 1 ? "1 byte" : std::to_string(bytes.size()) + " bytes";
    return "\n\nit sends " + count + ":" + decimal + " (hex " + hex + ")";
}

std::string translation_text(const Cursor& at, const std::string& c)
{
    std::string code = code_line(at, "TR", c);
    if (!code.empty())
        return "`~" + c + "` prints the translation\n\n" + fenced(code) + bytes_text(code);
    return "`~" + c + "` has no translation (`.TR`): it prints as `~?`";
}

// Finds a pair with the cursor on its mark or on the byte after it. In "a^Bc", column 1 matches at
// once; column 2 finds no mark at "B" and then tries column 1. Both give the range from 1 to 3.
// Null when neither byte is a mark.
Json pair_hover(const Cursor& at)
{
    size_t col = at.column;
    const std::string& line = at.line;
    for (size_t start : {col, col > 0 ? col - 1 : col}) {
        // A mark needs a character behind it. The test also keeps the read of line[start] in
        // bounds when the cursor stands at the line's end.
        if (start + 1 >= line.size())
            continue;
        char mark = line[start];
        std::string c = line.substr(start + 1, sequence_length(line, start + 1));
        size_t end = start + 1 + c.size();
        if (mark == CONTROL_CHAR)
            return Json{{"contents", markdown(pair_text(at, c))}, {"range", at.range(start, end)}};
        if (mark == TRANSLATION_CHAR)
            return Json{{"contents", markdown(translation_text(at, c))},
                        {"range", at.range(start, end)}};
    }
    return nullptr;
}

// A character beyond ASCII that a .TR translates wherever it stands (in a
// file read by characters): the .TR lines and the bytes they send.
Json translated_hover(const Cursor& at)
{
    // A column inside a UTF-8 sequence moves back to its lead byte, as continuation bytes have the
    // top bits 10. For C3 A9 with the cursor on A9, start moves to C3.
    size_t start = at.column;
    while (start > 0 && start < at.line.size() && (at.line[start] & 0xC0) == 0x80)
        --start;
    if (start >= at.line.size() || static_cast<unsigned char>(at.line[start]) < 0x80 ||
        !at.view.sources.get(at.view.doc.path).chars)
        return nullptr;
    std::string c = at.line.substr(start, sequence_length(at.line, start));
    std::string code = code_line(at, "TR", c);
    if (code.empty())
        return nullptr;
    std::string text = "`" + c + "` prints its translation\n\n" + fenced(code) + bytes_text(code);
    return Json{{"contents", markdown(text)}, {"range", at.range(start, start + c.size())}};
}

// The name of a .SO line, where the line shows it.
Json name_location(const View& v, const kc::FileOpened& f)
{
    // The run counts lines from 1 and the rows here count from 0, hence the subtraction.
    std::string path = run_path(*v.run, f.place.file);
    std::string line = v.sources.get(path).row(f.place.line - 1);
    // The search begins behind the command word, so that in ".SO SO" the name is found at byte 4
    // and not inside the command at byte 1.
    size_t at = line.find(f.name, command_word_end(line));
    // The name need not stand literally on the line. The answer is then the start of the line, so
    // that the reference is not lost.
    if (at == std::string::npos)
        return v.sources.location(*v.run, kc::Place{f.place.file, f.place.line, 1});
    return Json{{"uri", v.sources.get(path).uri},
                {"range", v.sources.bytes_range(path, f.place.line - 1, at, at + f.name.size())}};
}

// An empty range at the start of the file, for a jump to a file as a whole.
Json file_location(const View& v, const std::string& path)
{
    Json start = position_json(Position{0, 0});
    return Json{{"uri", v.sources.get(path).uri}, {"range", {{"start", start}, {"end", start}}}};
}

}   // namespace

// The first source that answers wins: a reference the run recorded, the command word, a pair, then
// a translated character. Only the first needs a run; without one the others still work from the
// document's own text. A null result means there is nothing to show.
Json hover(const View& v, Position p)
{
    Cursor at(v, p);
    if (const kc::Reference* r = reference_at(at)) {
        auto [from, to] = reference_bytes(at, *r);
        return Json{{"contents", markdown(described(*r, definition_of(*v.run, *r)))},
                    {"range", at.range(from, to)}};
    }
    // The comparison includes the end of the word, so on ".SO x" columns 0 to 3 all count as being
    // on the command.
    if (!at.line.empty() && at.line[0] == '.' && at.column <= command_word_end(at.line))
        if (const CommandInfo* c = command_of(at.line.substr(0, command_word_end(at.line))))
            return command_hover(*c);
    if (Json pair = pair_hover(at); !pair.is_null())
        return pair;
    return translated_hover(at);
}

// Goes from the most exact match to the least: a reference under the cursor, then the file named
// on the line, then a definition made on the line. The last two take any column. name_at follows
// the same order, so a change to one should be weighed for the other.
Json definition(const View& v, Position p)
{
    Cursor at(v, p);
    if (!v.run)
        return nullptr;
    if (const kc::Reference* r = reference_at(at)) {
        const kc::Definition* d = definition_of(*v.run, *r);
        return d ? v.sources.location(*v.run, d->place) : Json(nullptr);
    }
    if (const kc::FileOpened* f = file_at(at)) {
        // A diversion of that name goes before a file, so the jump leads to where the text was
        // diverted. A file the run could not open has no location.
        if (const kc::Definition* d = diversion_named(*v.run, f->name))
            return v.sources.location(*v.run, d->place);
        return f->opened ? file_location(v, run_path(*v.run, f->name)) : Json(nullptr);
    }
    if (const kc::Definition* d = definition_at(at))
        return v.sources.location(*v.run, d->place);
    return nullptr;
}

// Settles the name once with name_at, then scans the whole run for it. The result lists
// references, then .SO lines, then definitions, and is an empty array rather than null when there
// is no name.
Json references(const View& v, Position p, bool with_declaration)
{
    Cursor at(v, p);
    Json out = Json::array();
    Name name = name_at(at);
    if (!v.run || name.text.empty())
        return out;
    // A reference without a length covers no text that a location could mark.
    for (const kc::Reference& r : v.run->outcome.references)
        if (r.length > 0 && same_name(name, r))
            out.push_back(v.sources.location(*v.run, r.place, static_cast<size_t>(r.length)));
    // A .SO line counts only when the name is a diversion.
    for (const kc::FileOpened& f : v.run->outcome.files)
        if (name.kind == kc::DefinitionKind::Diversion && f.included && same_name(name, f))
            out.push_back(name_location(v, f));
    // Takes each definition of the name, not just the one in force.
    for (const kc::Definition& d : v.run->outcome.definitions)
        if (with_declaration && same_name(name, d))
            out.push_back(v.sources.location(*v.run, d.place));
    return out;
}

// The text before the cursor alone decides what is offered. Labels of commands and macros carry no
// dot, because prefix_kind answers Command only once the dot is typed.
Json completion(const View& v, Position p)
{
    Cursor at(v, p);
    std::string before = at.line.substr(0, at.column);
    Json items = Json::array();
    auto add = [&](const std::string& label, int kind, const std::string& detail) {
        items.push_back({{"label", label}, {"kind", kind}, {"detail", detail}});
    };
    Prefix kind = prefix_kind(before);
    if (kind == Prefix::Command) {
        for (const CommandInfo& c : commands())
            if (std::string(c.name) != "..")
                add(c.name, ITEM_KEYWORD, std::string(c.arguments) + (*c.arguments ? "  " : "") +
                                              c.summary);
        for (const kc::Definition* d : defined(v.run, {kc::DefinitionKind::Macro}))
            add(d->name, ITEM_FUNCTION, "macro, defined at " + where_of(*d));
    } else if (kind == Prefix::Reference) {
        for (const kc::Definition* d :
             defined(v.run, {kc::DefinitionKind::String, kc::DefinitionKind::Register}))
        {
            add(d->name, d->kind == kc::DefinitionKind::String ? ITEM_VALUE : ITEM_VARIABLE,
                (d->kind == kc::DefinitionKind::String ? "string: " + d->value
                                                       : "register: " + std::to_string(d->number)));
            // Changes the item that add has just pushed, so it must follow that call directly. A
            // string TITLE is inserted as "TITLE\".
            items.back()["insertText"] = d->name + REFERENCE_CHAR;   // and the reference's end
        }
    } else if (kind == Prefix::Pair) {
        for (int i = 0; i < control_pair_count; ++i)   // the formatter's own table
            add(std::string(1, control_pairs[i].letter), ITEM_KEYWORD, control_pairs[i].what);
        // Letters of the built-in table are left out here, as they were listed just above and
        // would appear twice.
        for (char c : defined_codes(at, "PC"))
            if (!control_pair(c))
                add(std::string(1, c), ITEM_VALUE,
                    "printer code: " + code_line(at, "PC", std::string(1, c)));
    }
    return Json{{"isIncomplete", false}, {"items", items}};
}

}   // namespace klsp
