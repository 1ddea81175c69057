// Code sequences: reading them from the input into the pool.
#include "translate/translate.h"

#include "base/letter_case.h"
#include "base/messages.h"
#include "definitions/definitions.h"
#include "input/input.h"
#include "input/words.h"
#include "platform/platform.h"
#include "text/chars.h"

// Turns the words of a line, and of further lines once it runs out, into a counted sequence in the
// pool: a count byte, then one byte per code. GETCODE takes the base from the first word, reserves
// the count byte as 0 and lets read_codes append the codes and fill in the count at the closing
// '.'. Only a result of '.' means success; after a failure the appended bytes stay until
// define_code resets the free position.
int digit_value(int c)
{
    c = to_upper(c);
    if (c <= '9')
        return c - '0';
    if (c < 'A' || c > 'Z')
        return -1;
    return c - 'A' + 10;
}

// Gathers digits up to the first that does not fit the base, so 1B in base 16 gives 1 * 16 + 11 =
// 27; -1 when the word does not end there.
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
    if (ends_word(*p))
        return v;
    return -1;
}

int code_base(int c)
{
    switch (to_upper(c)) {
    case 'B': return 2;
    case 'O': case 'Q': return 8;
    case 'D': return 10;
    case 'H': return 16;
    default: return 0;
    }
}

// The next word of the sequence, reading further lines while the current
// one has none left. False when the input ends first.
static bool next_code_word(char* line, char* word)
{
    while (next_word(line, word) == 0) {
        if (get_line(line, infile) == nullptr)
            return false;
    }
    return true;
}

// Reads the codes behind the base word; the count byte stands at count_at.
static int read_codes(char* line, int base, pos_t count_at)
{
    char word[LINE_SIZE];
    int n = 0;
    for (;;) {
        // Tested before the next word is read, so CODE_MAX codes can still meet their '.', but one
        // more cannot.
        if (n >= CODE_MAX + 1) {
            msg(MSG_CODE_TOO_LONG);
            return 0;
        }
        if (!next_code_word(line, word))
            return 0;
        if (word[0] == ';') {
            if (get_line(line, infile) == nullptr)
                return 0;
            continue;
        }
        if (word[0] == '.') {
            pool_put(count_at, static_cast<unsigned char>(n));
            return '.';
        }
        int16_t v = parse_in_base(base, word);
        // This cannot be '.', which was handled above, so callers see a failure.
        if (v < 0)
            return static_cast<unsigned char>(word[0]);
        // Only the low byte is kept: 300 is stored as 44.
        pool_put(trtbl_free, static_cast<unsigned char>(v & 0xFF));
        pool_set_free(static_cast<pos_t>(trtbl_free + 1));
        n++;
    }
}

int GETCODE(char* line)
{
    if (trtbl_free > trtbl_size - TRTBL_WARN_ROOM)
        msg(MSG_TR_TABLE_FULL);
    char word[LINE_SIZE];
    if (next_word(line, word) == 0)
        return 0;
    int base = code_base(static_cast<unsigned char>(word[0]));
    if (base == 0)
        return 0;
    begin_definition();
    pos_t count_at = trtbl_free;
    pool_put(count_at, 0);
    pool_set_free(static_cast<pos_t>(trtbl_free + 1));
    int result = read_codes(line, base, count_at);
    end_definition();
    return result;
}
