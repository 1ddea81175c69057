// The table of the dot commands.
#include "lsp/vocabulary.h"

#include <cstring>

#include "base/letter_case.h"

namespace klsp {

const std::vector<CommandInfo>& commands()
{
    static const std::vector<CommandInfo> table = {
        {"FI", "", "Fill mode on (the initial state). Breaks."},
        {"NF", "", "No-fill mode: each input line is printed as it stands. Breaks."},
        {"JU", "", "Justify filled lines to the right margin (the initial state)."},
        {"NJ", "", "Do not justify: filled lines end ragged."},
        {"BR", "", "Break: print the pending line as it is."},
        {"BJ", "", "Stretch the pending line to the right margin, then break (fill mode only)."},
        {"CE", "n", "Centre the next n text lines, unfilled. Default 1, 0 to 135. Breaks."},
        {"TI", "n", "Indent of the next output line only. Default 0. Breaks."},
        {"IN", "n", "Indent of every line. Initially 10; stacked."},
        {"RM", "n", "Right margin, the column of a full line's last character. Initially 70; stacked."},
        {"LS", "n", "Line spacing. Initially 1; stacked; 1 to 135."},
        {"TS", "n", "Tab size. Initially 8; stacked; absolute."},
        {"PL", "n", "Page length in lines. Initially 66; stacked."},
        {"M1", "n", "Lines from the top of the sheet to the header line. Initially 2; stacked."},
        {"M2", "n", "Blank lines between the header and the text. Initially 2; stacked."},
        {"M3", "n", "Blank lines between the text and the footer. Initially 2; stacked."},
        {"M4", "n", "Lines from the footer line to the end of the sheet. Initially 2; stacked."},
        {"SP", "n", "Space n lines. Default 1, 0 to 135. Breaks."},
        {"BP", "n", "Begin a new page, numbered n or the next number. Breaks."},
        {"NE", "n", "Need n lines: end the page when no more are left. Default 2."},
        {"FF", "n", "1: end each page with a form feed; 0: with line feeds. Default 1."},
        {"ST", "n", "1: pause at the start of each page; 0: no pause. Default 1."},
        {"OW", "n", "Title width of headers and footers. Initially 80; stacked."},
        {"HE", "/left/centre/right/", "Header of even and odd pages; # prints the page number."},
        {"FO", "/left/centre/right/", "Footer of even and odd pages; # prints the page number."},
        {"EH", "/left/centre/right/", "Header of even pages."},
        {"OH", "/left/centre/right/", "Header of odd pages."},
        {"EF", "/left/centre/right/", "Footer of even pages."},
        {"OF", "/left/centre/right/", "Footer of odd pages."},
        {"SC", "c", "Space character: a blank that belongs to its word. Stacked."},
        {"TC", "c", "Translation character. Initially ~; stacked."},
        {"CF", "c", "Control character. Initially ^; stacked."},
        {"IC", "c", "Reference character of in-line references. Initially \\; stacked."},
        {"TR", "c base codes .", "Translation of c: the codes are sent for ~c, in one column."},
        {"PC", "c base codes .", "Printer code of c: the codes are sent for ^c, in no column."},
        {"OU", "base codes .", "Send the codes to the output at once."},
        {"FR", "n base codes .", "Fractional line feeds: n steps (1 to 4) make a line."},
        {"WH", "base codes .", "The codes that switch the printer back to whole line feeds."},
        {"DM", "name", "Define a macro: the lines up to .EM are its body."},
        {"EM", "", "End of a macro body."},
        {"DS", "/name/text/", "Define a string."},
        {"RG", "name n", "Set or change a number register; 0 to 9999. The name # sets the next page number."},
        {"DI", "file", "Divert the lines up to .ED to a file."},
        {"ED", "", "End of a diversion."},
        {"SO", "file", "Read a file as source here, then go on."},
        {"IG", "", "A comment line."},
        {"..", "", "A comment line."},
        {"SA", "text", "Print the text in angle brackets on the standard error stream."},
        {"AB", "", "Abort: end the run at once (exit status 1)."},
    };
    return table;
}

const CommandInfo* command_of(const std::string& word)
{
    if (word.size() < 2 || word[0] != '.')
        return nullptr;
    char name[3] = {'.', '.', 0};
    if (word[1] != '.') {
        if (word.size() < 3)
            return nullptr;
        name[0] = static_cast<char>(to_upper(static_cast<unsigned char>(word[1])));
        name[1] = static_cast<char>(to_upper(static_cast<unsigned char>(word[2])));
    }
    for (const CommandInfo& c : commands())
        if (std::strcmp(c.name, name) == 0)
            return &c;
    return nullptr;
}

}   // namespace klsp
