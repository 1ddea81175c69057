// Opening, changing and closing the client's documents.
#include "lsp/documents.h"

#include "lsp/uri.h"

#include <cctype>

namespace klsp {

namespace {

// The path a document is read under: its file, or for a URI of another
// scheme (an unsaved "untitled:" buffer) a name of its own in the server's folder.
std::string document_path(const std::string& uri)
{
    std::string path = uri_to_path(uri);
    if (!path.empty())
        return normal_path(path, "/");
    std::string name;
    for (char c : uri.substr(uri.find(':') + 1))
        name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' ? c : '_';
    return normal_path(name.empty() ? "untitled" : name, normal_path(".", "/"));
}

}   // namespace

Document& Documents::open(const std::string& uri, const std::string& text, int version)
{
    Document& d = docs_[uri];
    d.uri = uri;
    d.path = document_path(uri);
    d.text = text;
    d.version = version;
    d.opened = ++opened_;
    return d;
}

bool Documents::close(const std::string& uri)
{
    return docs_.erase(uri) > 0;
}

bool Documents::change(const std::string& uri, int version, const std::vector<Change>& changes,
                       Encoding e)
{
    Document* d = find(uri);
    if (d == nullptr)
        return false;
    for (const Change& c : changes) {
        if (c.whole) {
            d->text = c.text;
            continue;
        }
        size_t from = offset_at(d->text, c.start, e);
        size_t to = offset_at(d->text, c.end, e);
        if (to < from)
            std::swap(from, to);
        d->text.replace(from, to - from, c.text);
    }
    d->version = version;
    return true;
}

Document* Documents::find(const std::string& uri)
{
    auto it = docs_.find(uri);
    return it == docs_.end() ? nullptr : &it->second;
}

const Document* Documents::find(const std::string& uri) const
{
    auto it = docs_.find(uri);
    return it == docs_.end() ? nullptr : &it->second;
}

const Document* Documents::find_path(const std::string& path) const
{
    for (const auto& [uri, d] : docs_)
        if (!d.path.empty() && d.path == path)
            return &d;
    return nullptr;
}

}   // namespace klsp
