// Finds the text behind a run's file names.
#include "lsp/sources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "lsp/uri.h"

namespace klsp {

// Gives the text behind a path and turns a run's places into the client's ranges. Sources::get
// prefers an open document's buffer, else reads and decodes the file, and caches the result with
// its line starts; range and location build on it. A file that cannot be read counts as empty
// text, and reading stops at SOURCE_READ_MAX bytes.
bool read_source(const std::string& path, std::string* bytes)
{
    bytes->clear();
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang; the fstat below then turns
    // it down.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[65536];
    while (regular && bytes->size() < SOURCE_READ_MAX) {
        ssize_t n = read(fd, buffer, std::min(sizeof buffer, SOURCE_READ_MAX - bytes->size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes->append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return regular;
}

std::string SourceText::row(int line) const
{
    if (line < 0 || static_cast<size_t>(line) >= starts.size())
        return "";
    size_t start = starts[static_cast<size_t>(line)];
    return text.substr(start, line_end(text, start) - start);
}

const SourceText& Sources::get(const std::string& path)
{
    auto it = cache_.find(path);
    if (it != cache_.end())
        return it->second;
    // References into a std::map survive later insertions, so callers may keep this one.
    SourceText& s = cache_[path];
    if (const Document* d = docs_.find_path(path)) {
        s.uri = d->uri;
        s.text = d->text;
        s.chars = counts_characters(file_codeset(s.text, run_));
    } else {
        s.uri = path_to_uri(path);
        std::string bytes;
        read_source(path, &bytes);
        CodeSet set = file_codeset(bytes, run_);
        s.text = text_from_bytes(bytes, set);
        s.chars = counts_characters(set);
    }
    // There is at least one line, even in empty text; "a\nb" gives 0 and 2.
    s.starts.push_back(0);
    for (size_t at = 0; (at = s.text.find('\n', at)) != std::string::npos; ++at)
        s.starts.push_back(at + 1);
    return s;
}

Json Sources::range(const std::string& path, const kc::Place& p, size_t length)
{
    int line = p.line > 0 ? p.line - 1 : 0;
    const SourceText& s = get(path);
    std::string row = s.row(line);
    size_t columns = p.column > 0 ? static_cast<size_t>(p.column - 1) : 0;
    size_t from = run_column_offset(row, columns, s.chars);
    // Column 5 with length 3 covers bytes 4 to 7 of an ASCII row. Without a length the range runs
    // to the word's end, and without a column it is the whole row.
    size_t to = length > 0       ? run_column_offset(row, columns + length, s.chars)
                : p.column > 0 ? word_end(row, from)
                               : row.size();
    if (to <= from)
        to = from + 1;
    return range_in_row(row, line, from, to, encoding_);
}

Json Sources::bytes_range(const std::string& path, int line, size_t from, size_t to)
{
    return range_in_row(get(path).row(line), line, from, to, encoding_);
}

Json Sources::location(const Analysis& a, const kc::Place& p, size_t length)
{
    std::string path = run_path(a, p.file);
    return Json{{"uri", get(path).uri}, {"range", range(path, p, length)}};
}

}   // namespace klsp
