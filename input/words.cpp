// The lexer: words taken out of a line in place, command arguments and numbers.
#include "input/words.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/text.h"
#include "base/wrap.h"

static int16_t sentence_end = 0;

int16_t word_ends_sentence()
{
    return sentence_end;
}

int16_t& sentence_end_for_tests()
{
    return sentence_end;
}

// Whether a word that stopped at line[k] ends a sentence, by its last character.
static int16_t ends_sentence(int last, const char* line, int k)
{
    if (last == '!' || last == '?' || last == ';' || last == ':') return 1;
    if (last != '.') return 0;
    if (line[k] == '\n' || line[k] == 0) return 1;
    return is_space_char(line[k + 1]) ? 1 : 0;
}

// What each character is to take_word: a plain one of a word, any other one
// of a word, or the end of the word. Made again whenever TC or CF differs
// from the values it was made for.
enum WordClass { WORD_PLAIN = 0, WORD_OTHER = 1, WORD_END = 2 };
static unsigned char word_class[256];
static int word_class_tc = -1, word_class_cf = -1;   // none made yet

static const unsigned char* word_classes()
{
    PlainChars pc = plain_chars(1);
    if (pc.tc == word_class_tc && pc.cf == word_class_cf) return word_class;
    for (int c = 0; c < 256; c++)
        word_class[c] = ends_word(c) ? WORD_END : is_plain(pc, c) ? WORD_PLAIN : WORD_OTHER;
    word_class_tc = pc.tc;
    word_class_cf = pc.cf;
    return word_class;
}

int find_word(const char* line, int* at, int* start, bool* plain)
{
    const char* p = line + *at;
    while (is_space_char(*p)) p++;
    sentence_end = 0;
    const unsigned char* cls = word_classes();
    int k = 0, others = WORD_PLAIN;
    for (int c; (c = cls[static_cast<unsigned char>(p[k])]) != WORD_END; k++) others |= c;
    *plain = others == WORD_PLAIN;
    *start = static_cast<int>(p - line);
    *at = *start + k;
    if (k > 0) sentence_end = ends_sentence(static_cast<unsigned char>(p[k - 1]), p, k);
    return k;
}

#if defined(__SSE2__)
// The length of the word at p, 16 bytes at a time; *others gets a bit for
// each character of the word that is not a plain one.
static int word_length(const char* p, const PlainChars& pc, unsigned* others)
{
    const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
    const __m128i newline = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
    const __m128i hash = _mm_set1_epi8('#'), tc = _mm_set1_epi8(static_cast<char>(pc.tc));
    const __m128i cf = _mm_set1_epi8(static_cast<char>(pc.cf));
    for (int k = 0;; k += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
        __m128i end = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, tab)),
                                   _mm_or_si128(_mm_cmpeq_epi8(v, newline), _mm_cmpeq_epi8(v, zero)));
        __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, space), v);   // 32 and below
        __m128i other = _mm_or_si128(_mm_or_si128(low, _mm_cmpeq_epi8(v, hash)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, tc), _mm_cmpeq_epi8(v, cf)));
        unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(end));
        unsigned odd = static_cast<unsigned>(_mm_movemask_epi8(other));
        if (ends == 0) {
            *others |= odd;
            continue;
        }
        int n = __builtin_ctz(ends);
        *others |= odd & ((1u << n) - 1);
        return k + n;
    }
}
#else
static int word_length(const char* p, const PlainChars&, unsigned* others)
{
    const unsigned char* cls = word_classes();
    int k = 0;
    for (int c; (c = cls[static_cast<unsigned char>(p[k])]) != WORD_END; k++) *others |= static_cast<unsigned>(c);
    return k;
}
#endif

int find_word_padded(const char* line, int* at, int* start, bool* plain)
{
    const char* p = line + *at;
    while (is_space_char(*p)) p++;
    sentence_end = 0;
    unsigned others = 0;
    int k = word_length(p, plain_chars(1), &others);
    *plain = others == 0;
    *start = static_cast<int>(p - line);
    *at = *start + k;
    if (k > 0) sentence_end = ends_sentence(static_cast<unsigned char>(p[k - 1]), p, k);
    return k;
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
    if (lead > 0)
        std::memmove(text, text + lead, std::strlen(text + lead) + 1);
}

int16_t read_digits(const char** p)
{
    int16_t n = 0;
    while (**p >= '0' && **p <= '9') {
        n = w16(static_cast<long>(n) * 10 + (**p - '0'));
        (*p)++;
    }
    return n;
}

int16_t parse_number(const char* text)
{
    const char* p = text;
    while (is_space_char(static_cast<unsigned char>(*p)))
        p++;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        p++;
    int16_t value = read_digits(&p);
    return negative ? w16(-static_cast<long>(value)) : value;
}

int16_t get_arg(const char* text, int* sign)
{
    char copy[ARGCOPY_SIZE];
    int n = 0;
    for (; n < ARGCOPY_SIZE - 1 && text[n] != 0; n++)
        copy[n] = text[n];
    copy[n] = 0;
    char* p = copy;
    if (*p != 0)
        p++;
    while (*p != 0 && !is_space_char(static_cast<unsigned char>(*p)))
        p++;
    skip_blanks(p);
    *sign = static_cast<unsigned char>(*p);
    if (*p == '+' || *p == '-')
        p++;
    else if (!(*p >= '0' && *p <= '9'))
        return NO_ARG;
    return parse_number(p);
}

bool is_command(const char* line, const char* name)
{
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
    int v = n < 0 ? -static_cast<int>(n) : n;
    int i = 0;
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
