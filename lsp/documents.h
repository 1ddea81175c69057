// The documents that the client has open: their text as the editor holds it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lsp/positions.h"

namespace klsp {

struct Document {
    std::string uri;
    std::string path;   // the normal path the run reads it under
    std::string text;
    int version = 0;
    long opened = 0;    // the order of opening, for the choice of a root
};

// One change of didChange: the whole text, or a range and what replaces it.
struct Change {
    bool whole = true;
    Position start, end;
    std::string text;
};

class Documents {
public:
    Document& open(const std::string& uri, const std::string& text, int version);
    bool close(const std::string& uri);
    // Applies the changes in order; false when the document is not open.
    bool change(const std::string& uri, int version, const std::vector<Change>& changes,
                Encoding e);
    Document* find(const std::string& uri);
    const Document* find(const std::string& uri) const;
    // The open document of a file, by its normal path.
    const Document* find_path(const std::string& path) const;
    const std::map<std::string, Document>& all() const { return docs_; }

private:
    std::map<std::string, Document> docs_;
    long opened_ = 0;
};

}   // namespace klsp
