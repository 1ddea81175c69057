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
    return line[k + 1] == ' ' || line[k + 1] == '\n' ? 1 : 0;
}

int16_t next_word(char* line, char* word)
{
    int lead = 0;
    while (is_space_char(line[lead])) lead++;
    std::memmove(line, line + lead, std::strlen(line + lead) + 1);
    replace_char(line, '\t', ' ');
    sentence_end = 0;
    if (line[0] == 0) {
        word[0] = 0;
        return 0;
    }
    int k = 0;
    for (; line[k] != 0 && line[k] != ' ' && line[k] != '\n'; k++) {
        word[k] = line[k];
        line[k] = ' ';
    }
    word[k] = 0;
    sentence_end = ends_sentence(static_cast<unsigned char>(word[k - 1]), line, k);
    return 1;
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
