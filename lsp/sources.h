// The text and URI of each file a run named: the editor's buffer, else the disk.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "lsp/analysis.h"
#include "lsp/protocol.h"

namespace klsp {

struct SourceText {
    std::string uri;
    std::string text;
    std::vector<size_t> starts;   // where each line begins
    std::string row(int line) const;
};

class Sources {
public:
    Sources(const Documents& docs, Encoding e) : docs_(docs), encoding_(e) {}
    // By normal path.
    const SourceText& get(const std::string& path);
    // A Location of the protocol: the word at a run's place (1 on).
    Json location(const Analysis& a, const kc::Place& p);
    // The range of the word at a run's place in its file.
    Json range(const std::string& path, const kc::Place& p, size_t length = 0);
    Encoding encoding() const { return encoding_; }

private:
    const Documents& docs_;
    Encoding encoding_;
    std::map<std::string, SourceText> cache_;
};

}   // namespace klsp
