// The text and URI of each file a run named: the editor's buffer, else the disk.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "lsp/analysis.h"
#include "lsp/protocol.h"

namespace klsp {

// The most bytes of a file on disk that the server reads.
constexpr size_t SOURCE_READ_MAX = 16u * 1024 * 1024;

// A file's bytes as the server reads every file that is not an open
// document: a regular file only, judged on the opened descriptor (a link
// to a device, a FIFO or a descriptor of the server's own is none), opened
// without waiting, and its first SOURCE_READ_MAX bytes at most. False, and
// no bytes, for anything else.
bool read_source(const std::string& path, std::string* bytes);

// A file's text in UTF-8 (a file on disk in a code page decoded), and
// whether a run counts its columns by characters or by bytes.
struct SourceText {
    std::string uri;
    std::string text;
    bool chars = false;
    std::vector<size_t> starts;   // where each line begins
    std::string row(int line) const;
};

class Sources {
public:
    // run: the run's encoding, for the files that declare none.
    Sources(const Documents& docs, Encoding e, const CodeSet& run)
        : docs_(docs), encoding_(e), run_(run) {}
    // By normal path.
    const SourceText& get(const std::string& path);
    // A Location of the protocol: the word at a run's place (1 on), or
    // `length` characters of the run from there (as range).
    Json location(const Analysis& a, const kc::Place& p, size_t length = 0);
    // The range of the word at a run's place in its file, or of `length`
    // characters of the run from there.
    Json range(const std::string& path, const kc::Place& p, size_t length = 0);
    // The range of bytes [from, to) of line `line` (0 on) of a file.
    Json bytes_range(const std::string& path, int line, size_t from, size_t to);
    Encoding encoding() const { return encoding_; }

private:
    const Documents& docs_;
    Encoding encoding_;
    CodeSet run_;
    std::map<std::string, SourceText> cache_;
};

}   // namespace klsp
