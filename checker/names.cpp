// What the names tap tells, turned into the outcome: the definitions,
// references, files and titles, and the definition left open.
#include "checker/engine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "checker/lookahead.h"
#include "input/names_tap.h"

namespace kc {

namespace {

// "lines 33 to 154 went into its body", or what stands for it.
std::string swallowed(const OpenDefinition& o)
{
    std::string into = o.macro ? " its body" : " it";
    if (o.lines == 0)
        return "the input ended right after it";
    int first = o.place.line + 1;
    if (o.last_line <= first)
        return "line " + std::to_string(first) + " went into" + into;
    return "lines " + std::to_string(first) + " to " + std::to_string(o.last_line) + " went into" +
        into;
}

}   // namespace

// The open definition is the fault: an error at its command, and no
// suggestion of a larger setting made while it was open.
int tell_unclosed(Checker& ck)
{
    OpenDefinition& o = ck.names.open_def;
    // Turned off before reporting, so that absorb_limit does not take a later limit message for
    // this definition again.
    o.on = false;
    std::vector<Diagnostic>& all = ck.store.out.diagnostics;
    // Starts at the count noted when the definition opened, so earlier suggestions stay. The check
    // name is cleared instead of the entry erased, because last_message and others hold indexes
    // into this list.
    for (size_t i = o.first_diagnostic; i < all.size(); ++i)
        if (all[i].check == check_name(Check::NEAR_LIMIT))
            all[i].check.clear();   // taken out when the run ends
    std::string what = o.macro ? "macro " : "diversion ";
    std::string name = o.name.empty() ? "(without a name)" : outside(o.name);
    // The index goes back to absorb_limit, which hangs its note on this error; it tests for a
    // negative one first.
    return report(ck, o.place, Check::UNCLOSED,
                  what + name + " opened at " + o.place.file + ":" +
                      std::to_string(o.place.line) + " has no " + (o.macro ? ".EM" : ".ED") +
                      ": " + swallowed(o),
                  Level::Error);
}

// True when the open definition's closing command follows in its source,
// so that a limit, not a missing .EM or .ED, stopped the run.
bool closing_follows(Checker& ck)
{
    const OpenDefinition& o = ck.names.open_def;
    auto it = ck.reading.sources.find(o.stream);
    // An unknown source, like one that cannot be opened below, counts as having no closing
    // command, so the definition is told as unclosed.
    if (it == ck.reading.sources.end())
        return false;
    const Source& s = it->second;
    const char* command = o.macro ? "EM" : "ED";
    // A source with an overlay is searched in that text and not opened. In each case the search is
    // given the line the run has reached.
    if (s.overlay != nullptr)
        return command_follows(*s.overlay, s.line, command);
    // A descriptor of its own leaves the run's reading position alone. O_NONBLOCK keeps the open
    // from waiting when the name is a pipe without a writer.
    int fd = s.diversion.empty() ? open(s.name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                                 : ck.opening.memory.open(s.diversion.c_str(), false);
    if (fd < 0)
        return false;
    bool found = command_follows_fd(fd, s.line, command);
    close(fd);
    return found;
}

namespace {

std::string without_newline(const char* text)
{
    std::string s = text;
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

// The record is kept as an index, since a push to definitions may move its entries. Use the
// pointer before the next push; it is null when no record is open.
Definition* open_record(Checker& ck)
{
    return ck.names.open_definition >= 0
        ? &ck.store.out.definitions[static_cast<size_t>(ck.names.open_definition)]
        : nullptr;
}

void record_definition(Checker& ck, DefinitionKind kind, const NameInfo& n, bool closed)
{
    if (!ck.names.record)
        return;
    Definition d;
    d.kind = kind;
    d.name = n.name;
    d.place = command_place(ck);
    d.closed = closed;
    // Only a string brings its value here; the body of a macro arrives later, line by line,
    // through body_line.
    if (kind == DefinitionKind::String)
        d.value = n.text;
    d.number = n.number;
    ck.store.out.definitions.push_back(d);
}

void definition_opens(Checker& ck, const NameInfo& n)
{
    bool macro = n.kind == NAMED_MACRO;
    OpenDefinition& o = ck.names.open_def;
    o.on = true;
    o.macro = macro;
    o.name = n.name;
    o.place = command_place(ck);
    // closing_follows uses this stream to find the source in which to look for .EM or .ED.
    o.stream = ck.reading.stream;
    o.last_line = o.place.line;
    o.lines = 0;
    o.first_diagnostic = ck.store.out.diagnostics.size();
    if (macro && !o.name.empty())
        ck.names.macro_defs[o.name] = o.place;
    record_definition(ck, macro ? DefinitionKind::Macro : DefinitionKind::Diversion, n, false);
    // The index of the record just pushed. With recording off nothing was pushed, so there is no
    // index to take.
    if (ck.names.record)
        ck.names.open_definition = static_cast<int>(ck.store.out.definitions.size()) - 1;
}

void body_line(Checker& ck, const NameInfo& n)
{
    OpenDefinition& o = ck.names.open_def;
    if (n.kind == NAMED_DIVERSION)
        ck.names.diverted[o.name].push_back(ck.reading.line_place);
    // Each body line is counted, but last_line moves only for lines of the file where the
    // definition opened, because the message gives line numbers of that file.
    o.lines++;
    if (ck.reading.line_place.file == o.place.file)
        o.last_line = ck.reading.line_place.line;
    Definition* d = open_record(ck);
    if (d == nullptr)
        return;
    d->lines++;
    if (n.kind == NAMED_MACRO)
        d->body.push_back(without_newline(n.text));
}

void definition_closes(Checker& ck, const NameInfo& n)
{
    // The definition stops being open whatever n.number says; zero only leaves its record marked
    // as not closed and without an end.
    ck.names.open_def.on = false;
    Definition* d = open_record(ck);
    if (d != nullptr) {
        d->closed = n.number != 0;
        if (d->closed)
            d->end = command_place(ck);
    }
    ck.names.open_definition = -1;
}

// Runs with recording off too: undefined_reference looks for the nearest name among these strings
// and registers.
void value_set(Checker& ck, const NameInfo& n)
{
    bool string = n.kind == NAMED_STRING;
    if (string)
        ck.names.string_defs[n.name] = command_place(ck);
    else
        ck.names.register_names.insert(n.name);
    record_definition(ck, string ? DefinitionKind::String : DefinitionKind::Register, n, true);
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

void resolved(Checker& ck, const NameInfo& n)
{
    if (!ck.names.record)
        return;
    Reference r;
    r.kind = reference_kind(n.kind);
    r.name = n.name;
    r.value = n.text;
    r.number = n.number;
    int size = static_cast<int>(std::strlen(n.name));
    if (r.kind == ReferenceKind::Macro) {
        r.place = command_place(ck);
        // One column more than the name, for the character before it: a name of two takes 3. A
        // length of 0 says that the source line does not show the text as it was read.
        r.length = ck.reading.line_expanded ? 0 : size + 1;
    } else {
        r.place = ck.reading.ref_place;
        r.length = ck.reading.ref_direct ? reference_columns(ck, size) : 0;
    }
    // The same reference can be resolved many times at one place, and is listed once. The value is
    // not part of the key, so the first one resolved is the one shown.
    std::string key = std::to_string(static_cast<int>(r.kind)) + '\n' + r.name + '\n' + r.place.file +
        '\n' + std::to_string(r.place.line) + ':' + std::to_string(r.place.column) + ':' +
        std::to_string(r.length);
    if (ck.names.references_told.insert(key).second)
        ck.store.out.references.push_back(r);
}

void file_named(Checker& ck, const NameInfo& n)
{
    // A negative number means the file could not be opened. The name and reason are kept for the
    // message about it, which diagnose() words from them.
    if (n.number < 0) {
        ck.names.missing_name = outside(n.name);
        ck.names.refused = ck.names.refusing;
    }
    // Cleared after each file, opened or not, so that a reason does not pass to the next one.
    ck.names.refusing.clear();
    if (!ck.names.record)
        return;
    FileOpened f;
    f.name = n.name;
    f.included = n.kind == NAMED_SOURCE;
    f.opened = n.number >= 0;
    if (f.included)
        f.place = command_place(ck);
    ck.store.out.files.push_back(f);
}

void title_set(Checker& ck, const NameInfo& n)
{
    std::string text = without_newline(n.text);
    // Kept even with recording off; only the list of titles in the outcome depends on it.
    keep_title(ck, n.number, command_place(ck), text);
    if (ck.names.record)
        ck.store.out.titles.push_back({n.name, text, command_place(ck)});
}

}   // namespace

void take_name(Checker& ck, const NameInfo& n)
{
    switch (n.event) {
    case NAME_OPENS: definition_opens(ck, n); break;
    case NAME_BODY_LINE: body_line(ck, n); break;
    case NAME_CLOSES: definition_closes(ck, n); break;
    case NAME_SETS: value_set(ck, n); break;
    case NAME_RESOLVED: resolved(ck, n); break;
    case NAME_FILE: file_named(ck, n); break;
    case NAME_TITLE: title_set(ck, n); break;
    }
}

// An open that kelvo-check refuses, and why: said when the file is named.
void refuse_open(Checker& ck, const std::string& why)
{
    // Held until the next file_named, which moves it to refused if that file failed to open.
    ck.names.refusing = why;
}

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

}   // namespace kc
