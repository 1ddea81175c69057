// The names of a run at the cursor, and the code sequences written in the run's files.
#include "lsp/names.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "translate/translate.h"
#include "common/paths.h"
#include "lsp/uri.h"
#include "lsp/vocabulary.h"

namespace klsp {

namespace {

// Most lines of a code sequence shown.
constexpr int CODE_LINES_SHOWN = 8;

// The run names files in its own way, so its name goes through run_path before it is compared with
// a normal path.
bool in_file(const Analysis& a, const kc::Place& p, const std::string& path)
{
    return run_path(a, p.file) == path;
}

// Page numbers and undefined names also come out as String here, so callers must check
// names_a_definition first.
kc::DefinitionKind kind_of(kc::ReferenceKind k)
{
    return k == kc::ReferenceKind::Macro ? kc::DefinitionKind::Macro
        : k == kc::ReferenceKind::Register ? kc::DefinitionKind::Register
                                            : kc::DefinitionKind::String;
}

// The files of the run in the order it opened them, the root first.
std::vector<std::string> run_files(const Cursor& at)
{
    std::vector<std::string> paths{at.view.doc.path};
    if (at.view.run == nullptr)
        return paths;
    // The document may be a file that the root includes, so the root takes its place at the head
    // of the list.
    paths[0] = at.view.run->root_path;
    for (const kc::FileOpened& f : at.view.run->outcome.files) {
        if (!f.opened)
            continue;
        std::string path = run_path(*at.view.run, f.name);
        // A file opened several times is listed once, at its first place. code_line depends on
        // this order, since the last match it meets wins.
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    }
    return paths;
}

// The character that a .PC or .TR line defines (a UTF-8 sequence beyond
// ASCII), or "" when the line is none.
std::string code_char(const std::string& line, const char* command)
{
    if (line.empty() || line[0] != '.')
        return "";
    // The word is looked up in the command table and the table's name is compared, not the word as
    // typed.
    const CommandInfo* c = command_of(line.substr(0, command_word_end(line)));
    if (c == nullptr || std::string(c->name) != command)
        return "";
    size_t at = line.find_first_not_of(" \t", command_word_end(line));
    return at == std::string::npos ? "" : line.substr(at, sequence_length(line, at));
}

// Whether a line of a code sequence holds the word that ends it.
bool ends_sequence(const std::string& line, bool first)
{
    // On the first line, words 0 to 2 are the command, the character and the number base. They are
    // passed over because the command begins with a dot itself and the character may be one. On
    // later lines a dotted word ends the sequence wherever it stands.
    std::istringstream words(line);
    std::string w;
    for (int n = 0; words >> w; ++n)
        if (w[0] == '.' && (!first || n >= 3))
            return true;
    return false;
}

// The first of the run's items (a list of its outcome) that stands on the
// cursor's line of the cursor's document and passes `also`.
template <class T, class Test>
const T* first_on_line(const Cursor& at, std::vector<T> kc::Outcome::*items, Test also)
{
    if (at.view.run == nullptr)
        return nullptr;
    for (const T& item : at.view.run->outcome.*items)
        if (item.place.line - 1 == at.line_no &&
            in_file(*at.view.run, item.place, at.view.doc.path) && also(item))
            return &item;
    return nullptr;
}

}   // namespace

bool names_a_definition(kc::ReferenceKind k)
{
    return k == kc::ReferenceKind::Macro || k == kc::ReferenceKind::String ||
        k == kc::ReferenceKind::Register;
}

// The cursor keeps a reference to the view, so the view must outlive it; the line is a copy. A
// negative line number is taken as 0.
Cursor::Cursor(const View& v, Position p) : view(v), line_no(p.line < 0 ? 0 : p.line)
{
    line = line_text(v.doc.text, line_no);
    // offset_at counts from the start of the text, so the line's start is taken off: offset 46 on
    // a line that starts at 40 is column 6.
    column = offset_at(v.doc.text, p, v.sources.encoding()) - line_start(v.doc.text, line_no);
}

Json Cursor::range(size_t from, size_t to) const
{
    return range_in_row(line, line_no, from, to, view.sources.encoding());
}

// Columns of the run count from 1, and one below that is taken as the line's start. Column 3 with
// length 4 gives the run's offsets 2 and 6. Each end is converted by itself, because in a file
// read by characters the length in bytes may differ from the length in columns.
std::pair<size_t, size_t> reference_bytes(const Cursor& at, const kc::Reference& r)
{
    bool chars = at.view.sources.get(at.view.doc.path).chars;
    size_t from = r.place.column > 0 ? static_cast<size_t>(r.place.column - 1) : 0;
    size_t length = r.length > 0 ? static_cast<size_t>(r.length) : 0;
    return {run_column_offset(at.line, from, chars), run_column_offset(at.line, from + length, chars)};
}

// The end is exclusive, so a cursor just behind a reference is not on it, and of two that touch
// only one matches.
const kc::Reference* reference_at(const Cursor& at)
{
    return first_on_line(at, &kc::Outcome::references, [&at](const kc::Reference& r) {
        if (r.length <= 0)
            return false;
        auto [from, to] = reference_bytes(at, r);
        return at.column >= from && at.column < to;
    });
}

const kc::FileOpened* file_at(const Cursor& at)
{
    // Any column of the line will do; only files marked as included are considered.
    return first_on_line(at, &kc::Outcome::files,
                         [](const kc::FileOpened& f) { return f.included; });
}

const kc::Definition* definition_at(const Cursor& at)
{
    return first_on_line(at, &kc::Outcome::definitions, [](const kc::Definition&) { return true; });
}

const kc::Definition* definition_of(const Analysis& a, const kc::Reference& r)
{
    if (!names_a_definition(r.kind))
        return nullptr;
    const kc::Definition *before = nullptr, *elsewhere = nullptr;
    std::string path = run_path(a, r.place.file);
    for (const kc::Definition& d : a.outcome.definitions) {
        if (d.kind != kind_of(r.kind) || d.name != r.name)
            continue;
        bool same = run_path(a, d.place.file) == path;
        if (same && d.place.line <= r.place.line)
            before = &d;
        else if (!same && elsewhere == nullptr)
            elsewhere = &d;
    }
    return before ? before : elsewhere;
}

const kc::Definition* diversion_named(const Analysis& a, const std::string& name)
{
    // The name asked for is put in upper case and compared with the definition's name as stored.
    for (const kc::Definition& d : a.outcome.definitions)
        if (d.kind == kc::DefinitionKind::Diversion && d.name == common::upper_case(name))
            return &d;
    return nullptr;
}

// An empty text means that no name was found. A reference under the cursor settles the matter: if
// it is a page number or undefined, the result is empty and the line's definition is not tried.
Name name_at(const Cursor& at)
{
    if (const kc::Reference* r = reference_at(at))
        return names_a_definition(r->kind) ? Name{kind_of(r->kind), r->name} : Name{};
    // A .SO of a plain file gives no name and falls through to the definition on the line.
    if (const kc::FileOpened* f = file_at(at))
        if (at.view.run && diversion_named(*at.view.run, f->name))
            return Name{kc::DefinitionKind::Diversion, common::upper_case(f->name)};
    if (const kc::Definition* d = definition_at(at))
        return Name{d->kind, d->name};
    return Name{};
}

bool same_name(const Name& n, const kc::Reference& r)
{
    // The first test must stay, since kind_of would otherwise let a page number or an undefined
    // name pass as a string.
    return names_a_definition(r.kind) && kind_of(r.kind) == n.kind && r.name == n.text;
}

bool same_name(const Name& n, const kc::FileOpened& f)
{
    // Expects n.text in upper case already, as name_at delivers it for a diversion.
    return n.kind == kc::DefinitionKind::Diversion && common::upper_case(f.name) == n.text;
}

bool same_name(const Name& n, const kc::Definition& d)
{
    return d.kind == n.kind && d.name == n.text;
}

Prefix prefix_kind(const std::string& before)
{
    // Command covers a dot and up to two more bytes with no blank: ".S" and ".SO" fit, ".SO " and
    // ".ABC" do not. Text that begins with ".." is left out.
    if (!before.empty() && before[0] == '.' && before.size() <= 3 &&
        before.find_first_of(" \t") == std::string::npos && before.compare(0, 2, "..") != 0)
        return Prefix::Command;
    size_t word = before.find_last_of(" \t");
    // Only the last word counts, so an unclosed reference in an earlier word has no effect. The
    // tail "\Y" holds one reference character and gives Reference, while "\Y\" holds two and gives
    // None.
    std::string tail = before.substr(word == std::string::npos ? 0 : word + 1);
    if (!tail.empty() && tail.back() == CONTROL_CHAR)
        return Prefix::Pair;
    // Inside a reference: an odd count of reference characters before the cursor.
    if (std::count(tail.begin(), tail.end(), REFERENCE_CHAR) % 2 == 1)
        return Prefix::Reference;
    return Prefix::None;
}

// The key is kind and name together, so a string and a register of the same name both stay. The
// first definition is the one kept. The pointers lead into the run's outcome and last only as long
// as it does.
std::vector<const kc::Definition*> defined(const Analysis* a,
                                           std::initializer_list<kc::DefinitionKind> kinds)
{
    std::vector<const kc::Definition*> out;
    std::set<std::pair<int, std::string>> seen;
    if (a == nullptr)
        return out;
    for (const kc::Definition& d : a->outcome.definitions)
        if (std::find(kinds.begin(), kinds.end(), d.kind) != kinds.end() &&
            seen.insert({static_cast<int>(d.kind), d.name}).second)
            out.push_back(&d);
    return out;
}

std::string where_of(const kc::Definition& d)
{
    return d.place.file + ":" + std::to_string(d.place.line);
}

size_t command_word_end(const std::string& line)
{
    size_t end = line.find_first_of(" \t");
    return end == std::string::npos ? line.size() : end;
}

// Reads each file to its end and lets every match overwrite the one before, so the last definition
// in the last file that has one is returned.
std::string code_line(const Cursor& at, const char* command, const std::string& c)
{
    std::string found;
    for (const std::string& path : run_files(at)) {
        const std::string& text = at.view.sources.get(path).text;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            if (code_char(line, command) != c)
                continue;
            found = line;
            bool first = true;
            // The following lines come from the same stream, so they are not looked at again as
            // definitions. Reading stops at the ending word, at the end of the file or at 8 lines
            // in all, the first included.
            for (int n = 1; !ends_sequence(line, first) && n < CODE_LINES_SHOWN &&
                            std::getline(lines, line);
                 ++n, first = false)
                found += "\n" + line;
        }
    }
    return found;
}

std::string defined_codes(const Cursor& at, const char* command)
{
    std::string chars;
    for (const std::string& path : run_files(at)) {
        std::istringstream lines(at.view.sources.get(path).text);
        std::string line;
        // Only characters of one byte are collected, so that each char of the result is a whole
        // code. Each appears once, in the order first met.
        while (std::getline(lines, line))
            if (std::string c = code_char(line, command);
                c.size() == 1 && chars.find(c) == std::string::npos)
                chars += c;
    }
    return chars;
}

std::vector<int> code_bytes(const std::string& lines)
{
    std::vector<std::string> words;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        std::istringstream on_line(line);
        for (std::string w; on_line >> w && w[0] != ';';)   // ";" leaves the rest of the line
            words.push_back(w);
    }
    // Word 2 gives the number base. With fewer than three words the base stays 0, the loop does
    // not run and the result is empty.
    int base = words.size() > 2 ? code_base(static_cast<unsigned char>(words[2][0])) : 0;
    std::vector<int> bytes;
    for (size_t i = 3; base != 0 && i < words.size(); ++i) {
        // This is the one way to return bytes: a dotted word must close the sequence.
        if (words[i][0] == '.')
            return bytes;
        int16_t v = parse_in_base(base, words[i].c_str());
        if (v < 0)
            break;
        // Keeps the low 8 bits, so 283 becomes 27.
        bytes.push_back(v & 0xFF);
    }
    // Reached without an ending word or after a word that gave a negative value. The bytes
    // gathered so far are dropped, which includes a sequence that code_line cut off at its line
    // limit.
    return {};
}

}   // namespace klsp
