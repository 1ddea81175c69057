// The glossary of translations (-G), printed as formatted output.
#include "base/params.h"
#include "format/format.h"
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

void print_glossary()
{
    put_line("GLOSSARY:");
    put_line("USE     <GET>");
    int16_t tc = params.TC.s[0];
    put_param(P_TC, w16(tc + 128L));
    char line[13];
    for (int c = 32; c <= 126; c++) {
        if (table_entry(trtab, c) == NULLPOS)
            continue;
        glossary_line(line, tc, c);
        put_line(line);
    }
    put_param(P_TC, tc);
    space_lines(MAX_LINES);
}
