// Finds the text behind a run's file names.
#include "lsp/sources.h"

#include <fstream>
#include <sstream>

#include "lsp/uri.h"

namespace klsp {

const SourceText& Sources::get(const std::string& path)
{
    auto it = cache_.find(path);
    if (it != cache_.end())
        return it->second;
    SourceText& s = cache_[path];
    if (const Document* d = docs_.find_path(path)) {
        s = SourceText{d->uri, d->text};
        return s;
    }
    s.uri = path_to_uri(path);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    s.text = bytes.str();
    return s;
}

Json Sources::range(const std::string& path, const kc::Place& p, size_t length)
{
    const std::string& text = get(path).text;
    int line = p.line > 0 ? p.line - 1 : 0;
    std::string row = line_text(text, line);
    size_t from = p.column > 0 ? static_cast<size_t>(p.column - 1) : 0;
    size_t to = length > 0 ? from + length : p.column > 0 ? word_end(row, from) : row.size();
    if (to <= from)
        to = from + 1;
    return range_json(text, line, from, to, encoding_);
}

Json Sources::location(const Analysis& a, const kc::Place& p)
{
    std::string path = run_path(a, p.file);
    return Json{{"uri", get(path).uri}, {"range", range(path, p)}};
}

}   // namespace klsp
