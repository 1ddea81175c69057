// The class table of the characters, and the reset of the character layer.
#include "text/chars.h"

#include "text/encoding.h"

static CharTable table = {{}, -1, -1};   // made at the first use
const CharTable& char_table = table;


// The device class of a byte with the given bits (TC before CF).
static int class_of(uint16_t bits)
{
    if (bits & CH_TC) return CLS_TRANSLATION;
    if (bits & CH_CF) return CLS_CONTROL;
    if (bits & CH_GRAPHIC) return CLS_PRINTABLE;
    if (bits & CH_SPACE) return CLS_BLANK;
    if (bits & CH_LINE_ENDS) return CLS_LINE_END;
    if (bits & CH_TAB) return CLS_TAB;
    return CLS_OTHER;
}

void remake_char_table()
{
    int tc = pair_char(params.TC.s[0]), cf = pair_char(params.CF.s[0]);
    for (int c = 0; c < 256; c++) {
        uint16_t bits = FIXED_CHAR_BITS.bits[c];
        if (c == tc) bits |= CH_TC;
        if (c == cf) bits |= CH_CF;
        bits |= static_cast<uint16_t>((class_of(bits) + CH_CLASS_OFFSET) << CH_CLASS_SHIFT);
        table.bits[c] = bits;
    }
    table.tc = params.TC.s[0];
    table.cf = params.CF.s[0];
}

void reset_text()
{
    reset_encodings();
}
