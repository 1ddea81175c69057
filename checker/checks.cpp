// The one table of kelvo-check's own checks: their names (as -W no-NAME
// takes them) and what each finds, for --list-checks, the usage and the man
// page's test.
#include "checker/check.h"

namespace kc {

// Holds the check names and their descriptions in one fixed list and answers whether a given name
// is in it. The lookup walks the same list that callers get by reference, so a row added here is
// known to both at once. A row only names a check; it raises no diagnostic by itself.
const std::vector<CheckInfo>& check_table()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls copy nothing. Being a local static, it is also ready when another
    // file's static initialiser calls in early. The rows keep the order written here.
    static const std::vector<CheckInfo> table = {
        {"undefined-string",
         "a reference to a string that is not defined (kelvo would prompt for it)"},
        {"unclosed", "a .DM without .EM or a .DI without .ED"},
        {"long-line", "a source line of 254 characters or more (read as two lines)"},
        {"long-word", "a word wider than the line it must fit in"},
        {"past-margin",
         "a no-fill, centred or title line that runs past the right margin or the carriage"},
        {"open-mode",
         "underlining, strike-through or a raised or lowered level still on at the end"},
        {"code-left-on",
         "a .PC pair whose capital letter was used and whose small letter never followed"},
        {"unknown-pair", "a control pair that is not built in and that no .PC defines"},
        {"ill-formed-word",
         "a word whose width cannot be measured (a pair cut off, ^H at its start, ...)"},
        {"undefined-translation", "a translation character before a character that no .TR defines"},
        {"missing-file", "a .SO (or file argument) that cannot be opened"},
        {"high-byte", "a byte of 128 or more (read as seven bits)"},
        {"zero-byte", "a byte that is zero after the seven-bit mask (dropped when read)"},
        {"malformed", "a byte that is no character of the file's encoding (read as U+FFFD)"},
        {"charset", "a character that the charset lacks and no .TR translates (printed as ?)"},
        {"char-width", "a character two columns wide on a terminal, or one that is not printable"},
        {"char-limit", "more distinct characters beyond ASCII than a run can hold"},
        {"coding", "a coding: declaration that names no encoding kelvo knows"},
        {"near-limit", "the definition pool or the push-back buffer above 90 %"},
        {"pool-full", "the definition pool full, or too full for more codes"},
        {"nested-definition", "a definition begun while another is being read (the run ends)"},
        {"code-too-long", "a code sequence of more codes than one may hold"},
        {"bad-code", "an .OU code sequence that cannot be read"},
        {"include-depth", ".SO files nested deeper than kelvo reads them (the run ends)"},
        {"paper-position", "a line that would be printed above where the paper stands"},
    };
    return table;
}

// Takes the bare name, without "no-": "long-line" is found, "no-long-line" is not.
bool is_check(const std::string& name)
{
    // The whole name must match, case included, so "long" finds neither "long-line" nor
    // "long-word".
    for (const CheckInfo& c : check_table())
        if (name == c.name)
            return true;
    // An empty name ends here, and so does "formatter": a Diagnostic may carry it as its check,
    // but it has no row in the table.
    return false;
}

}   // namespace kc
