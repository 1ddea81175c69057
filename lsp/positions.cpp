// Conversions between byte offsets and the client's line and character.
#include "lsp/positions.h"

#include <utf8proc.h>

#include "base/limits.h"

namespace klsp {

size_t sequence_length(const std::string& s, size_t i)
{
    unsigned char b = static_cast<unsigned char>(s[i]);
    size_t n = b < 0x80 ? 1 : b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3
             : b >= 0xF0 && b < 0xF5 ? 4 : 1;
    if (i + n > s.size())
        return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 1;
    unsigned char c = n > 1 ? static_cast<unsigned char>(s[i + 1]) : 0x80;
    if ((b == 0xE0 && c < 0xA0) || (b == 0xED && c >= 0xA0) || (b == 0xF0 && c < 0x90) ||
        (b == 0xF4 && c >= 0x90))
        return 1;   // overlong, a surrogate, or past the last code point
    return n;
}

int32_t code_point_at(const std::string& s, size_t at, size_t* length)
{
    size_t n = sequence_length(s, at);
    *length = n;
    auto b = static_cast<unsigned char>(s[at]);
    if (n == 1)
        return b < 0x80 ? b : 0xFFFD;
    int32_t cp = b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[at + k]) & 0x3F);
    return cp;
}

namespace {

// The code units of the sequence of n bytes.
int units(size_t n, Encoding e)
{
    if (e == Encoding::Utf8)
        return static_cast<int>(n);
    return n == 4 ? 2 : 1;
}

bool is_mark(int32_t cp)
{
    if (cp < 0x300)
        return false;
    utf8proc_category_t c = utf8proc_category(cp);
    return c == UTF8PROC_CATEGORY_MN || c == UTF8PROC_CATEGORY_MC || c == UTF8PROC_CATEGORY_ME;
}

// The characters that the `count` characters of the n bytes at row[at]
// come to composed (NFC), never more than they were.
size_t composed_count(const std::string& row, size_t at, size_t n, size_t count)
{
    utf8proc_int32_t out[4 * CLUSTER_MAX];
    auto options = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);
    auto p = reinterpret_cast<const utf8proc_uint8_t*>(row.data() + at);
    utf8proc_ssize_t m =
        utf8proc_decompose(p, static_cast<utf8proc_ssize_t>(n), out, 4 * CLUSTER_MAX, options);
    if (m <= 0 || m > 4 * CLUSTER_MAX)
        return count;
    m = utf8proc_normalize_utf32(out, m, options);
    return m <= 0 || static_cast<size_t>(m) > count ? count : static_cast<size_t>(m);
}

// The group at row[at] as a run's decoder takes it, a character and the
// marks behind it: its length in bytes, and the columns it takes into
// *columns. A group that composes into no fewer characters is its first one.
size_t group_at(const std::string& row, size_t at, size_t* columns)
{
    size_t first, n;
    int32_t base = code_point_at(row, at, &first);
    size_t end = at + first, count = 1;
    while (base >= 32 && count < static_cast<size_t>(CLUSTER_MAX) && end < row.size()) {
        if (!is_mark(code_point_at(row, end, &n)))
            break;
        end += n;
        ++count;
    }
    *columns = base == 0 ? 0 : count == 1 ? 1 : composed_count(row, at, end - at, count);
    if (*columns == count) {
        *columns = 1;
        return first;
    }
    return end - at;
}

}   // namespace

size_t run_column_offset(const std::string& row, size_t columns, bool chars)
{
    if (!chars)
        return columns < row.size() ? columns : row.size();
    size_t at = 0;
    while (at < row.size()) {
        size_t taken;
        size_t n = group_at(row, at, &taken);
        if (taken > columns)
            break;
        columns -= taken;
        at += n;
    }
    return at;
}

size_t line_start(const std::string& text, int line)
{
    size_t at = 0;
    for (int l = 0; l < line; ++l) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            return text.size();
        at = nl + 1;
    }
    return at;
}

size_t line_end(const std::string& text, size_t start)
{
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string::npos ? text.size() : nl;
    if (end > start && text[end - 1] == '\r')
        end--;
    return end;
}

size_t offset_at(const std::string& text, Position p, Encoding e)
{
    if (p.line < 0)
        return 0;
    size_t at = line_start(text, p.line);
    size_t end = line_end(text, at);
    int count = 0;
    while (at < end && count < p.character) {
        size_t n = sequence_length(text, at);
        count += units(n, e);
        at += n;
    }
    return at > end ? end : at;
}

int units_in(const std::string& row, size_t column, Encoding e)
{
    size_t stop = column < row.size() ? column : row.size();
    int count = 0;
    for (size_t at = 0; at < stop;) {
        size_t n = sequence_length(row, at);
        if (at + n > stop)
            break;
        count += units(n, e);
        at += n;
    }
    return count;
}

Position position_in_line(const std::string& text, int line, size_t column, Encoding e)
{
    size_t start = line_start(text, line);
    return Position{line, units_in(text.substr(start, line_end(text, start) - start), column, e)};
}

Position position_at(const std::string& text, size_t offset, Encoding e)
{
    if (offset > text.size())
        offset = text.size();
    int line = 0;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos && nl < offset;) {
        line++;
        start = nl + 1;
    }
    return position_in_line(text, line, offset - start, e);
}

}   // namespace klsp
