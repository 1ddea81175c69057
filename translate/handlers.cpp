// The commands that store or send code sequences: .TR, .PC, .OU, .FR and .WH.
#include "translate/translate.h"

#include "commands/commands.h"
#include "definitions/definitions.h"
#include "device/device.h"
#include "format/format.h"
#include "platform/platform.h"

// Reads a sequence for a table entry; on failure gives its room back and
// prints message with the line as it then stands.
static void define_entry(pos_t* entry, const char* message)
{
    pos_t at = trtbl_free;
    if (GETCODE() == '.') {
        *entry = at;
        return;
    }
    trtbl_free = at;
    msg(message, linebuf);
}

// .TR and .PC: a character word, then the sequence.
static void define_char_code(pos_t table[TABLE_CHARS], const char* message)
{
    char word[LINE_SIZE];
    next_word(linebuf, word);
    if (next_word(linebuf, word) == 0)
        return;
    int c = static_cast<unsigned char>(word[0]);
    if (c < 33 || c > 127) {
        msg(message, linebuf);   // no table entry for such a character
        return;
    }
    define_entry(&table[c - 32], message);
}

void handle_tr()
{
    define_char_code(trtab, "\nError for .TR; error in line:\n%s\n");
}

void handle_pc()
{
    define_char_code(pctab, "\nError for .PC; error in line:\n%s\n");
}

void OCODE()
{
    char word[LINE_SIZE];
    next_word(linebuf, word);
    pos_t at = trtbl_free;
    if (GETCODE() == '.')
        emit_code(at);
    else
        msg("\nOCODE: error in:\n%s\n", linebuf);
    trtbl_free = at;
}

// A decimal number with an optional sign; no digits read as 0.
static int16_t decimal_word(const char* s)
{
    bool minus = *s == '-';
    if (*s == '+' || *s == '-')
        s++;
    int16_t v = 0;
    for (; *s >= '0' && *s <= '9'; s++)
        v = w16(static_cast<long>(v) * 10 + (*s - '0'));
    return minus ? w16(-static_cast<long>(v)) : v;
}

void handle_fr()
{
    char word[LINE_SIZE];
    next_word(linebuf, word);
    if (next_word(linebuf, word) == 0)
        return;
    int16_t n = decimal_word(word);
    if (n < 1)
        n = 1;
    if (n > FRSTEPS_MAX)
        n = FRSTEPS_MAX;
    FRSTEPS = n;
    define_entry(&FRCODE, "\nError for .FR in:\n%s\n");
}

void handle_wh()
{
    char word[LINE_SIZE];
    next_word(linebuf, word);
    define_entry(&WHCODE, "\nError for .WH in:\n%s\n");
}
