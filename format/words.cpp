// Taking words out of a line in place, and the small string helpers around it.
//
// next_word is also the argument reader of the command handlers: each call
// removes the leading blanks, turns the line's tabs into blanks and
// overwrites the word it takes with blanks, so successive calls on the same
// line yield its words in order.
#include <cstring>

#include "format/format.h"

int16_t sentence_end = 0;

static bool is_space_char(int c) { return c == ' ' || c == '\t' || c == '\n'; }

// Whether a word that stopped at line[k] ends a sentence, by its last character.
static int16_t ends_sentence(int last, const char* line, int k)
{
    if (last == '!' || last == '?' || last == ';' || last == ':') return 1;
    if (last != '.') return 0;
    if (line[k] == '\n' || line[k] == 0) return 1;
    return is_space_char(line[k + 1]) ? 1 : 0;
}

// A tab counts as a blank: next_word has turned the line's tabs into blanks.
static bool ends_word(int c) { return c == 0 || c == ' ' || c == '\t' || c == '\n'; }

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
    int lead = 0;
    while (is_space_char(line[lead])) lead++;
    std::memmove(line, line + lead, std::strlen(line + lead) + 1);
    replace_char(line, '\t', ' ');
    int at = 0;
    bool plain;
    int16_t got = take_word(line, &at, word, &plain) > 0 ? 1 : 0;
    std::memset(line, ' ', static_cast<size_t>(at));
    return got;
}

void trim_trailing(char* s)
{
    size_t n = std::strlen(s);
    while (n > 0 && is_space_char(s[n - 1])) n--;
    s[n] = 0;
}

void replace_char(char* s, int from, int to)
{
    for (; *s != 0; s++)
        if (*s == static_cast<char>(from)) *s = static_cast<char>(to);
}
