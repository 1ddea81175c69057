// The summaries of the dot commands, by the command enum, with the numbers of the parameter rules.
#include "lsp/vocabulary.h"

#include <cstring>

#include "base/letter_case.h"
#include "base/limits.h"
#include "base/params.h"

namespace klsp {

namespace {

// How a command's summary tells the rule of its parameter.
enum class Shown {
    None,     // it has no rule, or tells it in words
    Number,   // "Initially N; stacked; MIN to MAX." or "Default N, MIN to MAX."
    Flag,     // "Default N." (its two values are told in words)
    Char,     // "Initially C; stacked."
};

// One row for each command, in the order of enum Command: the summary is
// `text`, then the rule of `param` as `shown` says, then `tail`.
struct Summary {
    int id;
    const char* arguments;
    const char* text;
    ParamId param;
    Shown shown;
    const char* tail;
};

constexpr ParamId NONE = P_COUNT;

constexpr Summary SUMMARIES[CMD_COUNT] = {
    {CMD_IG, "", "A comment line.", NONE, Shown::None, ""},
    {CMD_FI, "", "Fill mode on (the initial state). Breaks.", NONE, Shown::None, ""},
    {CMD_FO, "/left/centre/right/", "Footer of even and odd pages; # prints the page number.", NONE,
     Shown::None, ""},
    {CMD_TI, "n", "Indent of the next output line only.", P_TI, Shown::Number, " Breaks."},
    {CMD_BP, "n", "Begin a new page, numbered n or the next number. Breaks.", NONE, Shown::None,
     ""},
    {CMD_BR, "", "Break: print the pending line as it is.", NONE, Shown::None, ""},
    {CMD_CE, "n", "Centre the next n text lines, unfilled.", P_CE, Shown::Number, " Breaks."},
    {CMD_HE, "/left/centre/right/", "Header of even and odd pages; # prints the page number.", NONE,
     Shown::None, ""},
    {CMD_IN, "n", "Indent of every line.", P_IN, Shown::Number, ""},
    {CMD_LS, "n", "Line spacing.", P_LS, Shown::Number, ""},
    {CMD_NF, "", "No-fill mode: each input line is printed as it stands. Breaks.", NONE,
     Shown::None, ""},
    {CMD_PL, "n", "Page length in lines.", P_PL, Shown::Number, ""},
    {CMD_RM, "n", "Right margin, the column of a full line's last character.", P_RM, Shown::Number,
     ""},
    {CMD_SP, "n", "Space n lines.", P_SP, Shown::Number, " Breaks."},
    {CMD_ST, "n", "1: pause at the start of each page; 0: no pause.", P_ST, Shown::Flag, ""},
    {CMD_NE, "n", "Need n lines: end the page when no more are left. Default 2.", NONE, Shown::None,
     ""},
    {CMD_FF, "n", "1: end each page with a form feed; 0: with line feeds.", P_FF, Shown::Flag, ""},
    {CMD_SC, "c", "Space character: a blank that belongs to its word. Stacked.", NONE, Shown::None,
     ""},
    {CMD_OW, "n", "Title width of headers and footers.", P_OW, Shown::Number, ""},
    {CMD_TS, "n", "Tab size.", P_TS, Shown::Number, " Absolute."},
    {CMD_OH, "/left/centre/right/", "Header of odd pages.", NONE, Shown::None, ""},
    {CMD_OF, "/left/centre/right/", "Footer of odd pages.", NONE, Shown::None, ""},
    {CMD_EH, "/left/centre/right/", "Header of even pages.", NONE, Shown::None, ""},
    {CMD_EF, "/left/centre/right/", "Footer of even pages.", NONE, Shown::None, ""},
    {CMD_AB, "", "Abort: end the run at once (exit status 1).", NONE, Shown::None, ""},
    {CMD_TC, "c", "Translation character.", P_TC, Shown::Char, ""},
    {CMD_TR, "c base codes .", "Translation of c: the codes are sent for ~c, in one column.", NONE,
     Shown::None, ""},
    {CMD_CF, "c", "Control character.", P_CF, Shown::Char, ""},
    {CMD_IC, "c", "Reference character of in-line references.", P_IC, Shown::Char, ""},
    {CMD_OU, "base codes .", "Send the codes to the output at once.", NONE, Shown::None, ""},
    {CMD_JU, "", "Justify filled lines to the right margin (the initial state).", NONE, Shown::None,
     ""},
    {CMD_NJ, "", "Do not justify: filled lines end ragged.", NONE, Shown::None, ""},
    {CMD_FR, "n base codes .", "Fractional line feeds: n steps (%R) make a line.", NONE,
     Shown::None, ""},
    {CMD_WH, "base codes .", "The codes that switch the printer back to whole line feeds.", NONE,
     Shown::None, ""},
    {CMD_EM, "", "End of a macro body.", NONE, Shown::None, ""},
    {CMD_DM, "name", "Define a macro: the lines up to .EM are its body.", NONE, Shown::None, ""},
    {CMD_DS, "/name/text/", "Define a string.", NONE, Shown::None, ""},
    {CMD_RG, "name n",
     "Set or change a number register; %R. The name # sets the next page number.", NONE,
     Shown::None, ""},
    {CMD_DI, "file", "Divert the lines up to .ED to a file.", NONE, Shown::None, ""},
    {CMD_ED, "", "End of a diversion.", NONE, Shown::None, ""},
    {CMD_SO, "file", "Read a file as source here, then go on.", NONE, Shown::None, ""},
    {CMD_PC, "c base codes .", "Printer code of c: the codes are sent for ^c, in no column.", NONE,
     Shown::None, ""},
    {CMD_SA, "text", "Print the text in angle brackets on the standard error stream.", NONE,
     Shown::None, ""},
    {CMD_BJ, "", "Stretch the pending line to the right margin, then break (fill mode only).", NONE,
     Shown::None, ""},
    {CMD_M1, "n", "Lines from the top of the sheet to the header line.", P_M1, Shown::Number, ""},
    {CMD_M2, "n", "Blank lines between the header and the text.", P_M2, Shown::Number, ""},
    {CMD_M3, "n", "Blank lines between the text and the footer.", P_M3, Shown::Number, ""},
    {CMD_M4, "n", "Lines from the footer line to the end of the sheet.", P_M4, Shown::Number, ""},
};

// Every row stands at the place of its command: a row left out, or one out
// of place, is an error here.
constexpr bool summaries_in_place()
{
    for (int i = 0; i < CMD_COUNT; i++)
        if (SUMMARIES[i].id != i ||
            (SUMMARIES[i].param == NONE) != (SUMMARIES[i].shown == Shown::None))
            return false;
    return true;
}
static_assert(summaries_in_place(),
              "SUMMARIES needs one row for each Command, in the order of the enum");

// The bounds of a number that its command keeps itself (no parameter rule
// holds them), told where its summary says %R.
struct OwnBounds {
    int id;
    int low, high;
};
constexpr OwnBounds OWN_BOUNDS[] = {{CMD_FR, 1, FRSTEPS_MAX}, {CMD_RG, 0, MAX_PAGE}};
constexpr const char* BOUNDS_MARK = "%R";

// A summary's text with its command's own bounds in the place of the mark.
std::string with_bounds(const Summary& s)
{
    std::string text = s.text;
    size_t at = text.find(BOUNDS_MARK);
    for (const OwnBounds& b : OWN_BOUNDS)
        if (b.id == s.id && at != std::string::npos)
            text.replace(at, std::strlen(BOUNDS_MARK),
                         std::to_string(b.low) + " to " + std::to_string(b.high));
    return text;
}

// A parameter's rule in words: its initial value (stacked) or its default
// (plain), and its bounds where both are fixed numbers.
std::string rule_text(const Summary& s)
{
    const ParamRule& r = param_rules[s.param];
    if (s.shown == Shown::Char)
        return " Initially " + std::string(1, static_cast<char>(r.initial)) + "; stacked.";
    bool bounded = s.shown == Shown::Number && r.min != BOUND_BY_COMMAND &&
        r.max != BOUND_BY_COMMAND;
    std::string range = bounded ? std::to_string(r.min) + " to " + std::to_string(r.max) : "";
    if (r.stack != nullptr)
        return " Initially " + std::to_string(r.initial) + "; stacked" +
            (bounded ? "; " + range : "") + ".";
    return " Default " + std::to_string(r.dflt) + (bounded ? ", " + range : "") + ".";
}

std::vector<CommandInfo> make_table()
{
    std::vector<CommandInfo> table;
    for (const Summary& s : SUMMARIES)
        table.push_back({s.id, command_table[s.id].name, s.arguments,
                         with_bounds(s) + (s.param == NONE ? "" : rule_text(s)) + s.tail});
    table.push_back({CMD_NONE, "..", "", "A comment line."});
    return table;
}

}   // namespace

const std::vector<CommandInfo>& commands()
{
    static const std::vector<CommandInfo> table = make_table();
    return table;
}

const CommandInfo* command_of(const std::string& word)
{
    if (word.size() < 2 || word[0] != '.')
        return nullptr;
    if (word[1] == '.')
        return &commands().back();
    int id = recognise_command(word.c_str());
    return id == CMD_NONE ? nullptr : &commands()[static_cast<size_t>(id)];
}

}   // namespace klsp
