// Turns the checker's diagnostics and notes into the protocol's form.
#include "lsp/diagnostics.h"

namespace klsp {

namespace {

// The protocol's severities.
constexpr int SEVERITY_ERROR = 1;
constexpr int SEVERITY_WARNING = 2;

Json diagnostic_json(const Analysis& a, const kc::Diagnostic& d, Sources& sources)
{
    Json j{{"range", sources.range(run_path(a, d.place.file), d.place)},
           {"severity", d.level == kc::Level::Error ? SEVERITY_ERROR : SEVERITY_WARNING},
           {"code", d.check},
           {"source", "kelvo-check"},
           {"message", d.message}};
    if (!d.suggestion.empty())
        j["data"] = {{"suggestion", d.suggestion}};   // for the quick fix, sent back with it
    if (!d.notes.empty()) {
        Json related = Json::array();
        for (const kc::Note& n : d.notes)
            related.push_back({{"location", sources.location(a, n.place)}, {"message", n.message}});
        j["relatedInformation"] = related;
    }
    return j;
}

}   // namespace

std::map<std::string, Json> diagnostics_by_file(const Analysis& a, Sources& sources)
{
    std::map<std::string, Json> by_file;
    for (const kc::Diagnostic& d : a.outcome.diagnostics) {
        Json& list = by_file[run_path(a, d.place.file)];
        if (list.is_null())
            list = Json::array();
        list.push_back(diagnostic_json(a, d, sources));
    }
    if (!a.outcome.setup_error.empty()) {
        Json& list = by_file[a.root_path];
        if (list.is_null())
            list = Json::array();
        list.push_back({{"range", range_in_row("", 0, 0, 0, sources.encoding())},
                        {"severity", SEVERITY_ERROR},
                        {"source", "kelvo-check"},
                        {"message", a.outcome.setup_error}});
    }
    return by_file;
}

}   // namespace klsp
