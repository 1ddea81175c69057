// Finds the encoding of each file as the formatter does, and takes the editor's text in and out of the code pages.
#include "lsp/coding.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "base/limits.h"
#include "text/decode.h"

#include "lsp/positions.h"

namespace klsp {

namespace {

constexpr int32_t REPLACEMENT = 0xFFFD;
constexpr const char* BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The set that name names; 7bit for no name or one that kelvo does not know.
CodeSet named(const char* name)
{
    CodeSet set;
    if (name == nullptr || !find_codeset(name, true, &set))
        find_codeset("7bit", true, &set);
    return set;
}

// The encoding that one of the first two lines of the text declares, looked
// for in its first DECLARATION_HOLD bytes as the decoder holds them back.
bool declared(const std::string& text, CodeSet* set)
{
    std::string held = text.substr(0, static_cast<size_t>(DECLARATION_HOLD));
    size_t start = 0;
    for (int line = 0; line < 2 && start < held.size(); line++) {
        size_t end = std::min(held.find('\n', start), held.size());
        char name[CODESET_NAME_SIZE];
        auto p = reinterpret_cast<const unsigned char*>(held.data() + start);
        if (declared_coding(p, static_cast<int>(end - start), name) && find_codeset(name, true, set))
            return true;
        start = end + 1;
    }
    return false;
}

// The characters that a page lacks, each counted at its first place.
class LackingList {
public:
    explicit LackingList(const char* encoding) : encoding_(encoding) {}
    void add(int32_t cp, int line, size_t column, size_t bytes)
    {
        auto [it, first] = index_.emplace(cp, list_.size());
        if (first)
            list_.push_back(Lacking{cp, line, column, bytes, 0, encoding_});
        list_[it->second].count++;
    }
    std::vector<Lacking> take() { return std::move(list_); }

private:
    std::string encoding_;
    std::map<int32_t, size_t> index_;
    std::vector<Lacking> list_;
};

}   // namespace

CodeSet run_codeset(const std::string& setting)
{
    return named(!setting.empty() ? setting.c_str() : std::getenv("KELVO_ENCODING"));
}

CodeSet file_codeset(const std::string& text, const CodeSet& run)
{
    CodeSet set;
    if (text.compare(0, 3, BYTE_ORDER_MARK) == 0 && find_codeset("utf-8", false, &set))
        return set;
    return declared(text, &set) ? set : run;
}

RunText text_for_run(const std::string& text, const CodeSet& set)
{
    RunText out;
    if (set.kind != CODE_PAGE) {
        out.bytes = text;
        return out;
    }
    out.bytes.reserve(text.size());
    LackingList lacking(set.name);
    int line = 0;
    size_t line_at = 0;
    for (size_t at = 0, n; at < text.size(); at += n) {
        int32_t cp = code_point_at(text, at, &n);
        unsigned char b[4];
        if (encode_char(set, cp, b) == 1) {
            out.bytes += static_cast<char>(b[0]);
        } else {
            out.bytes += '?';
            lacking.add(cp, line, at - line_at, n);
        }
        if (cp == '\n') {
            line++;
            line_at = at + 1;
        }
    }
    out.lacking = lacking.take();
    return out;
}

std::string text_from_bytes(const std::string& bytes, const CodeSet& set)
{
    if (set.kind != CODE_PAGE)
        return bytes;
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        int32_t cp = b < 0x80 ? b : set.high[b - 0x80] >= 0 ? set.high[b - 0x80] : REPLACEMENT;
        unsigned char u[4];
        out.append(reinterpret_cast<const char*>(u), static_cast<size_t>(utf8_bytes(cp, u)));
    }
    return out;
}

}   // namespace klsp
