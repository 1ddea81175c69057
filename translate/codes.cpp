// Code sequences: reading them from the input into the pool, and the two tables.
#include "translate/translate.h"

#include "commands/commands.h"
#include "definitions/definitions.h"
#include "format/format.h"
#include "input/input.h"
#include "platform/platform.h"

pos_t trtab[TABLE_CHARS];
pos_t pctab[TABLE_CHARS];

void init_tables()
{
    for (int i = 0; i < TABLE_CHARS; i++) {
        trtab[i] = NULLPOS;
        pctab[i] = NULLPOS;
    }
}

int digit_value(int c)
{
    if (c >= 'a' && c <= 'z')
        c = c - 'a' + 'A';
    if (c <= '9')
        return c - '0';
    if (c < 'A' || c > 'Z')
        return -1;
    return c - 'A' + 10;
}

int16_t parse_in_base(int base, const char* word)
{
    int16_t v = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(word);
    for (;; p++) {
        int d = digit_value(*p);
        if (d < 0 || d >= base)
            break;
        v = w16(static_cast<long>(v) * base + d);
    }
    if (*p == 0 || *p == ' ' || *p == '\t' || *p == '\n')
        return v;
    return -1;
}

// The base named by the first character of a base word, or 0.
static int base_of(int c)
{
    if (c >= 'a' && c <= 'z')
        c = c - 'a' + 'A';
    switch (c) {
    case 'B': return 2;
    case 'O': case 'Q': return 8;
    case 'D': return 10;
    case 'H': return 16;
    default: return 0;
    }
}

// The next word of the sequence, reading further lines while the current
// one has none left. False when the input ends first.
static bool next_code_word(char* word)
{
    while (next_word(linebuf, word) == 0) {
        if (get_line(linebuf, infile) == nullptr)
            return false;
    }
    return true;
}

// Reads the codes behind the base word; the count byte stands at count_at.
static int read_codes(int base, pos_t count_at)
{
    char word[LINE_SIZE];
    int n = 0;
    for (;;) {
        if (n >= CODE_MAX + 1) {
            msg("\nGETCODE: code sequence too long");
            return 0;
        }
        if (!next_code_word(word))
            return 0;
        if (word[0] == ';') {
            if (get_line(linebuf, infile) == nullptr)
                return 0;
            continue;
        }
        if (word[0] == '.') {
            pool_put(count_at, static_cast<unsigned char>(n));
            return '.';
        }
        int16_t v = parse_in_base(base, word);
        if (v < 0)
            return static_cast<unsigned char>(word[0]);
        pool_put(trtbl_free, static_cast<unsigned char>(v & 0xFF));
        trtbl_free = static_cast<pos_t>(trtbl_free + 1);
        n++;
    }
}

int GETCODE()
{
    if (trtbl_free > trtbl_size - TRTBL_WARN_ROOM)
        msg("\nTR table full\n");
    char word[LINE_SIZE];
    if (next_word(linebuf, word) == 0)
        return 0;
    int base = base_of(static_cast<unsigned char>(word[0]));
    if (base == 0)
        return 0;
    begin_definition();
    pos_t count_at = trtbl_free;
    pool_put(count_at, 0);
    trtbl_free = static_cast<pos_t>(trtbl_free + 1);
    int result = read_codes(base, count_at);
    end_definition();
    return result;
}
