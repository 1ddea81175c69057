// The one table of kelvo-check's own checks: their names (as -W no-NAME
// takes them) and what each finds, for --list-checks, the usage and the man
// page's test. Each row begins with its Check, and the build fails when a
// row is missing or out of its place.
#include "checker/check.h"

namespace kc {

namespace {

// Maps each Check to the name and description that users see, and back again. The table is indexed
// directly by the enum's value, so going from a Check to its name is a plain array access, while
// going from a name to its Check is a search through the rows. That indexing rests on a
// compile-time test of the order, so the functions below do no checking of their own at run time.
// Everything here is constant data, apart from a vector copy built once for callers outside.
constexpr CheckInfo rows[CHECK_COUNT] = {
    {Check::UNDEFINED_STRING, "undefined-string",
     "a reference to a string that is not defined (kelvo would prompt for it)"},
    {Check::REFERENCE_NAME, "reference-name",
     "a reference name that begins with a blank or runs on (a lone backslash, most often)"},
    {Check::UNCLOSED, "unclosed", "a .DM without .EM or a .DI without .ED"},
    {Check::MISTYPED_MACRO, "mistyped-macro",
     "a command word near a defined macro that runs the command of its first two letters"},
    {Check::IGNORED_ARGUMENT, "ignored-argument",
     "a macro call's argument past the highest $n its macro reads"},
    {Check::LONG_LINE, "long-line", "a source line of 254 characters or more (read as two lines)"},
    {Check::LONG_WORD, "long-word", "a word wider than the line it must fit in"},
    {Check::PAST_MARGIN, "past-margin",
     "a no-fill, centred or title line that runs past the right margin or the carriage"},
    {Check::WIDE_TRANSLATION, "wide-translation",
     "a translation printing several columns, counted as one, in a line it puts past the margin"},
    {Check::LOOSE_LINE, "loose-line",
     "a justified line whose widest gap is more than 4 blanks beyond the normal one"},
    {Check::OPEN_MODE, "open-mode",
     "underlining, strike-through or a raised or lowered level still on at the end"},
    {Check::CODE_LEFT_ON, "code-left-on",
     "a .PC pair whose capital letter was used and whose small letter never followed"},
    {Check::UNKNOWN_PAIR, "unknown-pair",
     "a control pair that is not built in and that no .PC defines"},
    {Check::ILL_FORMED_WORD, "ill-formed-word",
     "a word whose width cannot be measured (a pair cut off, ^H at its start, ...)"},
    {Check::UNDEFINED_TRANSLATION, "undefined-translation",
     "a translation character before a character that no .TR defines"},
    {Check::MISSING_FILE, "missing-file", "a .SO (or file argument) that cannot be opened"},
    {Check::HIGH_BYTE, "high-byte", "a byte of 128 or more (read as seven bits)"},
    {Check::ZERO_BYTE, "zero-byte",
     "a byte that is zero after the seven-bit mask (dropped when read)"},
    {Check::MALFORMED, "malformed",
     "a byte that is no character of the file's encoding (read as U+FFFD)"},
    {Check::CHARSET, "charset",
     "a character that the charset lacks and no .TR translates (printed as ?)"},
    {Check::CHARACTER_WIDTH, "char-width",
     "a character two columns wide on a terminal, or one that is not printable"},
    {Check::CHARACTER_LIMIT, "char-limit",
     "more distinct characters beyond ASCII than a run can hold (an error)"},
    {Check::CODING, "coding", "a coding: declaration that names no encoding kelvo knows"},
    {Check::NEAR_LIMIT, "near-limit", "the definition pool or the push-back buffer above 90 %"},
    {Check::POOL_FULL, "pool-full", "the definition pool full, or too full for more codes"},
    {Check::NESTED_DEFINITION, "nested-definition",
     "a definition begun while another is being read (the run ends)"},
    {Check::CODE_TOO_LONG, "code-too-long", "a code sequence of more codes than one may hold"},
    {Check::BAD_CODE, "bad-code", "an .OU code sequence that cannot be read"},
    {Check::INCLUDE_DEPTH, "include-depth",
     ".SO files nested deeper than kelvo reads them (the run ends)"},
    {Check::PAPER_POSITION, "paper-position",
     "a line that would be printed above where the paper stands"},
};

// A row left out shifts the later ones up and leaves the last element zero-filled, with id 0 and a
// null name. The id is compared first, so such an element fails there before its name is read.
// With the rows of UNCLOSED (2) and REFERENCE_NAME (1) swapped, the loop stops at i = 1, because
// rows[1].id is 2.
constexpr bool rows_in_place()
{
    for (int i = 0; i < CHECK_COUNT; ++i)
        if (static_cast<int>(rows[i].id) != i || rows[i].name[0] == 0)
            return false;
    return true;
}
static_assert(rows_in_place(), "the table of checks needs one row for each Check, in its order");

}   // namespace

const std::vector<CheckInfo>& check_table()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // good. The copied rows still point at the same string literals.
    static const std::vector<CheckInfo> table(rows, rows + CHECK_COUNT);
    return table;
}

const char* check_name(Check check)
{
    // FORMATTER equals CHECK_COUNT, one past the last row, so it must be answered before the array
    // is indexed. LONG_LINE, for one, is 5 and reads rows[5].
    return check == Check::FORMATTER ? "formatter" : rows[static_cast<int>(check)].name;
}

// The match is exact, case included. On false, *check is left as it was; "formatter" also gives
// false, having no row.
bool find_check(const std::string& name, Check* check)
{
    for (const CheckInfo& c : rows)
        if (name == c.name) {
            *check = c.id;
            return true;
        }
    return false;
}

bool is_check(const std::string& name)
{
    // Only a place for find_check to write to; its value is never read, so it needs no initial
    // one.
    Check c;
    return find_check(name, &c);
}

}   // namespace kc
