// Code actions: the quick fixes for the diagnostics the client sends back.
#include "lsp/features.h"
#include "lsp/names.h"

namespace klsp {

namespace {

// The comment line that declares a document's encoding UTF-8.
constexpr const char* UTF8_DECLARATION = ".. coding: utf-8";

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
    // The checker's own choice: in the diagnostic's data, or at the end of its message.
    std::string near = d.contains("data") && d["data"].is_object()
        ? d["data"].value("suggestion", "") : "";
    if (near.empty())
        near = word_after(d.value("message", ""), "did you mean ");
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
    if (code == kc::check_name(kc::Check::UNDEFINED_STRING) && !name.empty() &&
        message.compare(7 + name.size(), 15, " is not defined") == 0)
        return mend_reference(v, d, name);
    if (code == kc::check_name(kc::Check::UNCLOSED) && (closing == ".EM" || closing == ".ED"))
        return close_definition(v, d, closing);
    if (code == kc::check_name(kc::Check::HIGH_BYTE))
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
