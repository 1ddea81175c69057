// The document's symbols: its definitions, titles and macro calls, and those of the files it reads.
#include <algorithm>
#include <set>

#include "lsp/features.h"
#include "lsp/names.h"

namespace klsp {

namespace {

// The protocol's symbol kinds used here.
enum SymbolKind { SYMBOL_FILE = 1, SYMBOL_FUNCTION = 12, SYMBOL_STRING = 15, SYMBOL_NUMBER = 16,
                  SYMBOL_KEY = 20, SYMBOL_EVENT = 24 };

// Where the symbols of one file go: the document's own at their places,
// an included file's at the .SO line of the document that leads to it.
struct Target {
    const View& v;
    std::string path;
    const Json* at;   // null for the document itself
};

Json symbol(const std::string& name, const std::string& detail, int kind, const Json& range,
            const Json& selection)
{
    return Json{{"name", name}, {"detail", detail}, {"kind", kind}, {"range", range},
                {"selectionRange", selection}};
}

bool in(const Target& t, const kc::Place& p)
{
    return run_path(*t.v.run, p.file) == t.path;
}

std::string detail_of(const Target& t, const kc::Definition& d, int times)
{
    static const char* words[] = {"macro", "string", "register", "diversion"};
    std::string detail = words[static_cast<int>(d.kind)];
    if (d.kind == kc::DefinitionKind::Register)
        detail += " = " + std::to_string(d.number);
    if (times > 1)
        detail += " (set " + std::to_string(times) + " times)";
    return t.at ? detail + ", " + where_of(d) : detail;
}

// One symbol for each name the file defines, at its first definition there.
void definitions(const Target& t, Json* out)
{
    static const int kinds[] = {SYMBOL_FUNCTION, SYMBOL_STRING, SYMBOL_NUMBER, SYMBOL_FILE};
    std::vector<const kc::Definition*> first;
    std::vector<int> times;
    for (const kc::Definition& d : t.v.run->outcome.definitions) {
        if (!in(t, d.place))
            continue;
        auto same = [&d](const kc::Definition* e) {
            return e->kind == d.kind && e->name == d.name;
        };
        auto it = std::find_if(first.begin(), first.end(), same);
        if (it != first.end()) {
            ++times[static_cast<size_t>(it - first.begin())];
            continue;
        }
        first.push_back(&d);
        times.push_back(1);
    }
    for (size_t i = 0; i < first.size(); ++i) {
        const kc::Definition& d = *first[i];
        Json line = t.at ? *t.at : t.v.sources.range(t.path, d.place);
        Json whole = line;
        if (!t.at && d.end.line >= d.place.line && in(t, d.end))
            whole["end"] = t.v.sources.range(t.path, d.end)["end"];
        out->push_back(symbol(d.name, detail_of(t, d, times[i]), kinds[static_cast<int>(d.kind)],
                              whole, line));
    }
}

void titles(const Target& t, Json* out)
{
    for (const kc::TitleSet& title : t.v.run->outcome.titles)
        if (in(t, title.place)) {
            Json line = t.at ? *t.at : t.v.sources.range(t.path, title.place);
            out->push_back(symbol(title.text, "title", SYMBOL_KEY, line, line));
        }
}

// The calls of the run's macros written in the document, named by their
// arguments as written, so that a heading macro's calls make an outline.
void macro_calls(const Target& t, Json* out)
{
    for (const kc::Reference& r : t.v.run->outcome.references) {
        if (r.kind != kc::ReferenceKind::Macro || r.length <= 0 || !in(t, r.place) ||
            definition_of(*t.v.run, r) == nullptr)
            continue;
        int line = r.place.line - 1;
        std::string row = t.v.sources.get(t.path).row(line);
        size_t from = row.find_first_not_of(" \t", command_word_end(row));
        size_t to = row.find_last_not_of(" \t");
        std::string args = from == std::string::npos ? "" : row.substr(from, to + 1 - from);
        Json range = t.v.sources.bytes_range(t.path, line, 0, row.size());
        out->push_back(symbol(args.empty() ? "." + r.name : args, "." + r.name, SYMBOL_EVENT, range,
                              range));
    }
}

void file_symbols(const Target& t, std::set<std::string>& chain, Json* out);

// The files the file reads with .SO, each with the symbols of its own.
void included(const Target& t, std::set<std::string>& chain, Json* out)
{
    for (const kc::FileOpened& f : t.v.run->outcome.files) {
        if (!f.included || !f.opened || !in(t, f.place))
            continue;
        std::string path = run_path(*t.v.run, f.name);
        Json line = t.at ? *t.at
                         : t.v.sources.range(t.path, kc::Place{f.place.file, f.place.line, 0});
        Json children = Json::array();
        if (chain.insert(path).second) {   // a file that reads itself is told once
            file_symbols(Target{t.v, path, &line}, chain, &children);
            chain.erase(path);
        }
        Json s = symbol(f.name, "file read with .SO", SYMBOL_FILE, line, line);
        s["children"] = std::move(children);
        out->push_back(std::move(s));
    }
}

void file_symbols(const Target& t, std::set<std::string>& chain, Json* out)
{
    definitions(t, out);
    titles(t, out);
    included(t, chain, out);
    if (!t.at)
        macro_calls(t, out);
}

}   // namespace

Json document_symbols(const View& v)
{
    Json out = Json::array();
    if (!v.run)
        return out;
    std::set<std::string> chain{v.doc.path};
    file_symbols(Target{v, v.doc.path, nullptr}, chain, &out);
    std::stable_sort(out.begin(), out.end(), [](const Json& a, const Json& b) {
        return a["range"]["start"]["line"].get<int>() < b["range"]["start"]["line"].get<int>();
    });
    return out;
}

}   // namespace klsp
