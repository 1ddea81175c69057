// The glossary of translations (-G), printed as formatted output.
#include "base/params.h"
#include "device/device.h"
#include "format/format.h"
#include "text/charmap.h"
#include "translate/translate.h"

// One glossary line: the translation character and c, six blanks, then c
// between angle brackets behind the temporary translation character.
static void glossary_line(char line[13], int16_t tc, int c)
{
    line[0] = static_cast<char>(tc & 0xFF);
    line[1] = static_cast<char>(c);
    for (int i = 2; i < 8; i++)
        line[i] = ' ';
    line[8] = '<';
    line[9] = static_cast<char>(params.TC.s[0] & 0xFF);
    line[10] = static_cast<char>(c);
    line[11] = '>';
    line[12] = 0;
}

// The temporary translation character: TC with 128 added, unless that is
// the byte of a character beyond ASCII, which the list may show; then the
// control code 1, which no glossary line holds.
static int16_t listing_tc(int16_t tc)
{
    int16_t t = w16(tc + 128L);
    return char_of_slot(t) >= 0 ? 1 : t;
}

// The characters from 32 to 126, then those beyond ASCII, that have a
// translation. Those beyond ASCII show themselves in the second column.
void print_glossary()
{
    put_line("GLOSSARY:");
    put_line("USE     <GET>");
    int16_t tc = params.TC.s[0];
    put_param(P_TC, listing_tc(tc));
    plain_translations(false);
    char line[13];
    for (int c = 32; c <= 255; c++) {
        if (c == 127 || table_entry(trtab, c) == NULLPOS)
            continue;
        glossary_line(line, tc, c);
        put_line(line);
    }
    plain_translations(true);
    put_param(P_TC, tc);
    space_lines(MAX_LINES);
}
