// The lexer: words taken out of a line in place, command arguments and numbers.
#include "input/words.h"

#include <cstring>

#include "base/letter_case.h"
#include "base/wrap.h"
#include "text/scan.h"

// Belongs to the latest word looked for: each search overwrites it, so word_ends_sentence must be
// asked before the next one.
static int16_t sentence_end = 0;

int16_t word_ends_sentence()
{
    return sentence_end;
}

int16_t& sentence_end_for_tests()
{
    return sentence_end;
}

// What a word's last byte says of the sentence: it ends there (1), it
// does not (0), or it ends when the period is followed by a line end or
// a blank (PERIOD).
constexpr unsigned char PERIOD = 2;
struct SentenceKinds {
    unsigned char of[256];
    constexpr SentenceKinds() : of()
    {
        of[static_cast<unsigned char>('!')] = of[static_cast<unsigned char>('?')] = 1;
        of[static_cast<unsigned char>(';')] = of[static_cast<unsigned char>(':')] = 1;
        of[static_cast<unsigned char>('.')] = PERIOD;
    }
};
static constexpr SentenceKinds sentence_kinds;

int16_t ends_sentence(int last, const char* line, int k)
{
    unsigned char kind = sentence_kinds.of[static_cast<unsigned char>(last)];
    if (kind != PERIOD) return kind;
    if (line[k] == '\n' || line[k] == 0) return 1;
    return is_space_char(line[k + 1]) ? 1 : 0;
}

// The word of line from *at on, after its blanks, as scan finds it.
template <int (*scan)(const char*, bool*)>
static int find_word_with(const char* line, int* at, int* start, bool* plain)
{
    const char* p = line + *at;
    while (is_space_char(*p)) p++;
    // Cleared first, so that a line with no word left answers 0 and not the previous word's
    // result.
    sentence_end = 0;
    int k = scan(p, plain);
    *start = static_cast<int>(p - line);
    *at = *start + k;
    if (k > 0) sentence_end = ends_sentence(static_cast<unsigned char>(p[k - 1]), p, k);
    return k;
}

int find_word(const char* line, int* at, int* start, bool* plain)
{
    return find_word_with<word_scan_bytes>(line, at, start, plain);
}

int find_word_padded(const char* line, int* at, int* start, bool* plain)
{
    return find_word_with<word_scan_padded>(line, at, start, plain);
}

int take_word(const char* line, int* at, char* word, bool* plain)
{
    int start;
    int k = find_word(line, at, &start, plain);
    std::memcpy(word, line + start, static_cast<size_t>(k));
    word[k] = 0;
    return k;
}

int16_t next_word(char* line, char* word)
{
    skip_blanks(line);
    replace_char(line, '\t', ' ');
    int at = 0;
    bool plain;
    int16_t got = take_word(line, &at, word, &plain) > 0 ? 1 : 0;
    std::memset(line, ' ', static_cast<size_t>(at));
    return got;
}

size_t trim_trailing(char* s)
{
    size_t n = std::strlen(s);
    while (n > 0 && is_space_char(s[n - 1])) n--;
    s[n] = 0;
    return n;
}

void replace_char(char* s, int from, int to)
{
    for (; *s != 0; s++)
        if (*s == static_cast<char>(from)) *s = static_cast<char>(to);
}

void skip_blanks(char* text)
{
    size_t lead = 0;
    while (is_space_char(static_cast<unsigned char>(text[lead])))
        lead++;
    // The regions overlap, hence memmove; the + 1 carries the zero byte along.
    if (lead > 0)
        std::memmove(text, text + lead, std::strlen(text + lead) + 1);
}

int16_t read_digits(const char** p)
{
    int16_t n = 0;
    while (**p >= '0' && **p <= '9') {
        // Reduced to 16 bits at each digit, so the product stays small however many digits follow.
        n = w16(static_cast<long>(n) * 10 + (**p - '0'));
        (*p)++;
    }
    return n;
}

// The byte at p of a text that ends at end: the zero byte from there on.
static int byte_within(const char* p, const char* end)
{
    return p < end ? static_cast<unsigned char>(*p) : 0;
}

// parse_number for the text from p up to end.
static int16_t number_within(const char* p, const char* end)
{
    while (is_space_char(byte_within(p, end)))
        p++;
    bool negative = byte_within(p, end) == '-';
    if (byte_within(p, end) == '+' || negative)
        p++;
    int16_t value = 0;
    for (int c; (c = byte_within(p, end)) >= '0' && c <= '9'; p++)
        value = w16(static_cast<long>(value) * 10 + (c - '0'));
    return negative ? w16(-static_cast<long>(value)) : value;
}

int16_t parse_number(const char* text)
{
    return number_within(text, text + std::strlen(text));
}

// The argument is read from the first ARGCOPY_SIZE - 1 bytes of the text.
int16_t get_arg(const char* text, int* sign)
{
    const void* zero = std::memchr(text, 0, ARGCOPY_SIZE - 1);
    const char* end = zero != nullptr ? static_cast<const char*>(zero) : text + ARGCOPY_SIZE - 1;
    const char* p = text;
    if (p < end)
        p++;
    while (byte_within(p, end) != 0 && !is_space_char(byte_within(p, end)))
        p++;
    while (is_space_char(byte_within(p, end)))
        p++;
    int c = byte_within(p, end);
    *sign = c;
    if (c == '+' || c == '-')
        p++;
    else if (!(c >= '0' && c <= '9'))
        return NO_ARG;
    return number_within(p, end);
}

bool is_command(const char* line, const char* name)
{
    // With two characters present, line[2] is at worst the zero byte.
    if (line[0] == 0 || line[1] == 0)
        return false;
    return to_upper(static_cast<unsigned char>(line[1])) == name[0]
           && to_upper(static_cast<unsigned char>(line[2])) == name[1];
}

int16_t format_number(int16_t n, char* buf, int16_t limit)
{
    if (limit < 1) {
        buf[0] = 0;
        return 0;
    }
    // Widened to int, so that -32768 can be negated.
    int v = n < 0 ? -static_cast<int>(n) : n;
    int i = 0;
    // Digits are stored backwards behind this zero, and the reversal turns it into the terminator:
    // -42 is built as 0, '2', '4', '-' and becomes "-42". When limit is too small, the leading
    // digits are lost: 1234 with limit 2 gives "34".
    buf[0] = 0;
    do {
        buf[++i] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0 && i < limit);
    if (n < 0 && i < limit) buf[++i] = '-';
    for (int a = 0, b = i; a < b; a++, b--) {
        char t = buf[a];
        buf[a] = buf[b];
        buf[b] = t;
    }
    return static_cast<int16_t>(i);
}

void reset_words()
{
    sentence_end = 0;
}
