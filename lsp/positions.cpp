// Conversions between byte offsets and the client's line and character.
#include "lsp/positions.h"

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

namespace {

// The code units of the sequence of n bytes.
int units(size_t n, Encoding e)
{
    if (e == Encoding::Utf8)
        return static_cast<int>(n);
    return n == 4 ? 2 : 1;
}

}   // namespace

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
