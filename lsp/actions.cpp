// Code actions: the quick fixes for the diagnostics the client sends back.
#include <algorithm>

#include "lsp/features.h"
#include "lsp/names.h"

namespace klsp {

namespace {

// The comment line that declares a document's encoding UTF-8.
constexpr const char* UTF8_DECLARATION = ".. coding: utf-8";

// The edit distance of two names (insert, delete, change one character).
size_t distance(const std::string& a, const std::string& b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// The defined string or register nearest to name, or "" when none is near
// (no closer than half the name's length, rounded up).
std::string nearest(const Analysis* run, const std::string& name)
{
    std::string best;
    size_t best_distance = (name.size() + 1) / 2 + 1;
    for (const kc::Definition* d :
         defined(run, {kc::DefinitionKind::String, kc::DefinitionKind::Register})) {
        size_t n = distance(name, d->name);
        if (n < best_distance) {
            best = d->name;
            best_distance = n;
        }
    }
    return best;
}

// The word behind the first `lead` in text, up to a blank, "?", ")", ":"
// or a quotation mark; "" when there is none.
std::string word_after(const std::string& text, const std::string& lead)
{
    size_t at = text.find(lead);
    if (at == std::string::npos)
        return "";
    at += lead.size();
    size_t end = text.find_first_of(" ?):\"", at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

Json fix(const View& v, const std::string& title, const Json& diagnostic, const Json& edit)
{
    return Json{{"title", title},
                {"kind", "quickfix"},
                {"diagnostics", Json::array({diagnostic})},
                {"edit", {{"changes", {{v.doc.uri, Json::array({edit})}}}}}};
}

// "string NAME is not defined": the name changed to the nearest defined one.
Json mend_reference(const View& v, const Json& d, const std::string& name)
{
    std::string near = word_after(d.value("message", ""), "did you mean ");
    if (near.empty())
        near = nearest(v.run, name);
    if (near.empty())
        return nullptr;
    Position start = position_from(d.at("range").at("start"));
    size_t from = offset_at(v.doc.text, start, v.sources.encoding()) + 1;
    Json range{{"start", position_json(position_at(v.doc.text, from, v.sources.encoding()))},
               {"end", position_json(position_at(v.doc.text, from + name.size(),
                                                 v.sources.encoding()))}};
    return fix(v, "Change to " + near, d, {{"range", range}, {"newText", near}});
}

// "macro X has no .EM" or "diversion X has no .ED": the closing line at the end.
Json close_definition(const View& v, const Json& d, const std::string& closing)
{
    const std::string& text = v.doc.text;
    Json end = position_json(position_at(text, text.size(), v.sources.encoding()));
    std::string line = (text.empty() || text.back() == '\n' ? "" : "\n") + closing + "\n";
    return fix(v, "Insert " + closing + " at the end of the document", d,
               {{"range", {{"start", end}, {"end", end}}}, {"newText", line}});
}

// A byte of 128 or more read as seven bits: the declaration as the first line.
// The editor's buffer is UTF-8 whatever the file holds (the protocol carries
// Unicode), and the run reads the buffer.
Json declare_utf8(const View& v, const Json& d)
{
    Json start = position_json(Position{0, 0});
    return fix(v, "Declare the document UTF-8 (" + std::string(UTF8_DECLARATION) + ")", d,
               {{"range", {{"start", start}, {"end", start}}},
                {"newText", std::string(UTF8_DECLARATION) + "\n"}});
}

Json action_for(const View& v, const Json& d)
{
    std::string code = d.value("code", ""), message = d.value("message", "");
    std::string name = message.compare(0, 7, "string ") == 0 ? word_after(message, "string ") : "";
    std::string closing = word_after(message, "has no ");
    if (code == "undefined-string" && !name.empty() &&
        message.compare(7 + name.size(), 15, " is not defined") == 0)
        return mend_reference(v, d, name);
    if (code == "unclosed" && (closing == ".EM" || closing == ".ED"))
        return close_definition(v, d, closing);
    if (code == "high-byte")
        return declare_utf8(v, d);
    return nullptr;
}

}   // namespace

Json code_actions(const View& v, const Json&, const Json& diagnostics)
{
    Json out = Json::array();
    for (const Json& d : diagnostics)
        if (Json a = action_for(v, d); !a.is_null())
            out.push_back(a);
    return out;
}

}   // namespace klsp
