// Conversions between byte offsets and the client's line and character.
#include "lsp/positions.h"

#include <utf8proc.h>

#include "base/limits.h"
#include "text/decode.h"

namespace klsp {

// The length is at least 1 even for a bad byte or at the end of the text, so loops that step by it
// always move on. At the end the character is 0, as it is for a real zero byte. `at` must not be
// past the end.
int32_t code_point_at(const std::string& s, size_t at, size_t* length)
{
    utf8proc_int32_t cp;
    utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + at),
                                          static_cast<utf8proc_ssize_t>(s.size() - at), &cp);
    if (n <= 0) {
        *length = 1;
        return at < s.size() ? 0xFFFD : 0;
    }
    *length = static_cast<size_t>(n);
    return cp;
}

size_t sequence_length(const std::string& s, size_t i)
{
    size_t n;
    code_point_at(s, i, &n);
    return n;
}

namespace {

// The code units of the sequence of n bytes.
int units(size_t n, Encoding e)
{
    if (e == Encoding::Utf8)
        return static_cast<int>(n);
    // In UTF-16 only a sequence of 4 bytes, a character above U+FFFF, takes a surrogate pair;
    // shorter ones and single bad bytes take one unit.
    return n == 4 ? 2 : 1;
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
    // utf8proc_decompose gives the size it needed even when that is more than the buffer holds, so
    // a larger result must not be read. Giving back the count makes group_at treat the group as
    // not composed.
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
        if (!is_combining_mark(code_point_at(row, end, &n)))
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
        // A group is passed whole or not at all. For "a", "e" with U+0301, "b", two columns lead
        // to byte 4, the "b". Zero characters take no column and are passed even when none is
        // left.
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
    // Takes off the "\r" of a CRLF line end; the test against start keeps an empty line from
    // reaching back into the line before.
    if (end > start && text[end - 1] == '\r')
        end--;
    return end;
}

// A character number that falls between the two halves of a surrogate pair lands behind the whole
// character, since the count goes from 0 to 2 in one step. A negative one gives the line's start.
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
    std::string row = text.substr(start, line_end(text, start) - start);
    return Position{line, units_in(row, offset - start, e)};
}

}   // namespace klsp
