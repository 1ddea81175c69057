// Code actions: the quick fixes of the diagnostics of the document's latest run.
#include <algorithm>
#include <climits>

#include "lsp/diagnostics.h"
#include "lsp/features.h"
#include "lsp/names.h"

namespace klsp {

namespace {

// A fix's place on a line past the last of its file: the file's end.
constexpr int END_OF_FILE = INT_MAX;

// "macro X has no .EM" or "diversion X has no .ED": the closing line at the
// end of the file that opened it.
std::vector<kc::Fix> close_fix(const View& v, const kc::Diagnostic& d)
{
    for (const kc::Definition& o : v.run->outcome.definitions) {
        bool opened_here = o.place.file == d.place.file && o.place.line == d.place.line;
        if (o.closed || !opened_here ||
            (o.kind != kc::DefinitionKind::Macro && o.kind != kc::DefinitionKind::Diversion))
            continue;
        std::string closing = o.kind == kc::DefinitionKind::Macro ? ".EM" : ".ED";
        const std::string& text = v.sources.get(run_path(*v.run, d.place.file)).text;
        std::string line = (text.empty() || text.back() == '\n' ? "" : "\n") + closing + "\n";
        return {kc::Fix{kc::Place{d.place.file, END_OF_FILE, 1}, 0, line,
                        "Insert " + closing + " at the end of the document"}};
    }
    return {};
}

// The range of a fix in the client's positions: `length` columns of the run
// from its place, counted as the run counts them in that file.
Json fix_range(const View& v, const SourceText& s, const kc::Fix& f)
{
    size_t line = f.place.line > 0 ? static_cast<size_t>(f.place.line) - 1 : 0;
    if (line >= s.starts.size()) {
        Json end = position_json(position_at(s.text, s.text.size(), v.sources.encoding()));
        return Json{{"start", end}, {"end", end}};
    }
    std::string row = s.row(static_cast<int>(line));
    size_t columns = f.place.column > 0 ? static_cast<size_t>(f.place.column) - 1 : 0;
    size_t length = f.length > 0 ? static_cast<size_t>(f.length) : 0;
    return range_in_row(row, static_cast<int>(line), run_column_offset(row, columns, s.chars),
                        run_column_offset(row, columns + length, s.chars), v.sources.encoding());
}

Json action(const View& v, const kc::Fix& f, const Json& echoed)
{
    const SourceText& s = v.sources.get(run_path(*v.run, f.place.file));
    Json edit{{"range", fix_range(v, s, f)}, {"newText", f.text}};
    Json a{{"title", f.title},
           {"kind", "quickfix"},
           {"edit", {{"changes", {{s.uri, Json::array({edit})}}}}}};
    if (!echoed.is_null())
        a["diagnostics"] = Json::array({echoed});
    return a;
}

// Whether a diagnostic of the run is published for the document on line `line`.
bool stands_on(const View& v, const kc::Diagnostic& d, int line)
{
    return published_line(d) == line &&
        v.sources.get(run_path(*v.run, d.place.file)).uri == v.doc.uri;
}

// The diagnostic of the latest run that one the client sent back stands for,
// found by its code, data and line (its columns are the client's echo and
// may count otherwise) among those not taken yet; null when the run has none
// such any more.
const kc::Diagnostic* run_diagnostic(const View& v, const Json& echoed,
                                     const std::vector<const kc::Diagnostic*>& taken)
{
    if (!echoed.is_object() || !echoed.contains("code") || !echoed["code"].is_string())
        return nullptr;
    Json at = echoed.value("/range/start/line"_json_pointer, Json());
    if (!at.is_number())
        return nullptr;   // no diagnostic of the protocol's shape: none of ours
    int line = number_in(at);
    std::string code = echoed["code"], message = echoed.value("message", "");
    const kc::Diagnostic* found = nullptr;
    for (const kc::Diagnostic& d : v.run->outcome.diagnostics) {
        if (d.check != code || !stands_on(v, d, line) ||
            (echoed.contains("data") && echoed["data"] != diagnostic_data(d)) ||
            std::find(taken.begin(), taken.end(), &d) != taken.end())
            continue;
        if (d.message == message)
            return &d;
        if (found == nullptr)
            found = &d;
    }
    return found;
}

void add_fixes(const View& v, const kc::Diagnostic& d, const Json& echoed, Json* out)
{
    // The checker's own fixes; an unclosed definition's closing line, which
    // needs the file's end, is made here from the same run.
    bool unclosed = d.fixes.empty() && d.check == kc::check_name(kc::Check::UNCLOSED);
    std::vector<kc::Fix> fixes = unclosed ? close_fix(v, d) : d.fixes;
    for (const kc::Fix& f : fixes)
        out->push_back(action(v, f, echoed));
}

}   // namespace

// The fixes of the diagnostics the client sent back that the latest run
// still has; with none sent, those of the run's diagnostics on the lines
// of the range.
Json code_actions(const View& v, const Json& range, const Json& diagnostics)
{
    Json out = Json::array();
    if (v.run == nullptr)
        return out;
    std::vector<const kc::Diagnostic*> done;
    auto once = [&done](const kc::Diagnostic* d) {
        if (d == nullptr || std::find(done.begin(), done.end(), d) != done.end())
            return false;
        done.push_back(d);
        return true;
    };
    for (const Json& echoed : diagnostics)
        if (const kc::Diagnostic* d = run_diagnostic(v, echoed, done); once(d))
            add_fixes(v, *d, echoed, &out);
    if (!diagnostics.empty())
        return out;
    int first = number_in(range.at("start").at("line"));
    int last = number_in(range.at("end").at("line"));
    for (const kc::Diagnostic& d : v.run->outcome.diagnostics) {
        int line = published_line(d);
        if (line >= first && line <= last && stands_on(v, d, line) && once(&d))
            add_fixes(v, d, Json(), &out);
    }
    return out;
}

}   // namespace klsp
