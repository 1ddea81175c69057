// Turns the checker's diagnostics and notes into the protocol's form.
#include "lsp/diagnostics.h"

#include <cstdio>
#include <utf8proc.h>

namespace klsp {

namespace {

// The protocol's severities.
constexpr int SEVERITY_ERROR = 1;
constexpr int SEVERITY_WARNING = 2;

// The run's file name is resolved with run_path first, so the range is measured in the same
// document that the diagnostic is listed under.
Json diagnostic_json(const Analysis& a, const kc::Diagnostic& d, Sources& sources)
{
    // A negative length becomes 0, an empty range; cast as it is, it would turn into a huge
    // size_t.
    size_t length = d.length > 0 ? static_cast<size_t>(d.length) : 0;
    Json j{{"range", sources.range(run_path(a, d.place.file), d.place, length)},
           {"severity", d.level == kc::Level::Error ? SEVERITY_ERROR : SEVERITY_WARNING},
           {"code", d.check},
           {"source", "kelvo-check"},
           {"message", d.message}};
    // The client may send this back with a code action request, where run_diagnostic compares it
    // to tell apart diagnostics with the same code and line.
    if (Json data = diagnostic_data(d); !data.is_null())
        j["data"] = data;
    if (!d.notes.empty()) {
        Json related = Json::array();
        for (const kc::Note& n : d.notes)
            related.push_back({{"location", sources.location(a, n.place)}, {"message", n.message}});
        j["relatedInformation"] = related;
    }
    return j;
}

// A character as a message names it: itself and its number, or the number
// alone for one that shows nothing by itself.
std::string named(int32_t cp)
{
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(cp));
    if (utf8proc_charwidth(cp) == 0)
        return number;
    // utf8_bytes fills b while the arguments are evaluated, so the bytes are there before the
    // string's constructor copies them.
    unsigned char b[4];
    std::string shown(reinterpret_cast<const char*>(b), static_cast<size_t>(utf8_bytes(cp, b)));
    return shown + " (" + number + ")";
}

// A character that the document's code page lacks: the server's own warning.
Json lacking_json(const std::string& path, const Lacking& l, Sources& sources)
{
    std::string times = l.count > 1 ? " (" + std::to_string(l.count) + " times)" : "";
    // Column and length count bytes of the editor's UTF-8 text, not the run's columns, hence
    // bytes_range.
    return Json{{"range", sources.bytes_range(path, l.line, l.column, l.column + l.bytes)},
                {"severity", SEVERITY_WARNING},
                {"code", "not-in-encoding"},
                {"source", "kelvo-lsp"},
                {"message", l.encoding + ", the encoding the document is read in, has no character " +
                                named(l.cp) + ": the file cannot be saved with it, and the check "
                                "reads \"?\" in its place" + times}};
}

Json& list_of(std::map<std::string, Json>& by_file, const std::string& path)
{
    Json& list = by_file[path];
    if (list.is_null())
        list = Json::array();
    return list;
}

}   // namespace

// Both publishing and run_diagnostic build the data here; the two must agree or an echoed
// diagnostic finds no match.
Json diagnostic_data(const kc::Diagnostic& d)
{
    if (d.suggestion.empty())
        return nullptr;
    return Json{{"suggestion", d.suggestion}};
}

int published_line(const kc::Diagnostic& d)
{
    return d.place.line > 0 ? d.place.line - 1 : 0;
}

std::map<std::string, Json> diagnostics_by_file(const Analysis& a, Sources& sources)
{
    std::map<std::string, Json> by_file;
    for (const kc::Diagnostic& d : a.outcome.diagnostics)
        list_of(by_file, run_path(a, d.place.file)).push_back(diagnostic_json(a, d, sources));
    // analyse converts every open document, so those this run never opened are passed over here.
    for (const auto& [path, lacking] : a.lacking)
        if (a.files.count(path))
            for (const Lacking& l : lacking)
                list_of(by_file, path).push_back(lacking_json(path, l, sources));
    // A setup error has no place, so it goes at the root's start; without a code, run_diagnostic
    // finds no fix for it.
    if (!a.outcome.setup_error.empty())
        list_of(by_file, a.root_path)
            .push_back({{"range", range_in_row("", 0, 0, 0, sources.encoding())},
                        {"severity", SEVERITY_ERROR},
                        {"source", "kelvo-check"},
                        {"message", a.outcome.setup_error}});
    return by_file;
}

}   // namespace klsp
