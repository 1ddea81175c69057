// The formatter's messages in its own terms as a writer's sentence, the
// reading of an ill-formed word that says what is wrong, and the nearest name.
#include "checker/wording.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <utf8proc.h>

#include "base/letter_case.h"
#include "base/limits.h"
#include "base/params.h"
#include "definitions/definitions.h"
#include "device/device.h"
#include "input/input.h"
#include "translate/translate.h"

namespace kc {

namespace {

// A letter of 0 stands for none and is left out, so a pair cut off by the end of the word is shown
// as its control character alone.
std::string pair_text(int cf, int letter)
{
    std::string s(1, static_cast<char>(cf));
    if (letter != 0)
        s += static_cast<char>(letter);
    return s;
}

// The fault of one control pair at column (0 on), or empty.
std::string pair_fault(int cf, int tc, int next, int column, Check* check)
{
    // word_fault passes 0 for the letter when the control character is the last of the word, so
    // this case must be settled before the letter is looked up.
    if (next == 0)
        return pair_text(cf, 0) + " ends the word: a pair needs its letter";
    if (next == tc)
        return pair_text(cf, next) + " is no pair: the translation character cannot follow " +
            pair_text(cf, 0);
    const PairRule* r = control_pair(next);
    // A letter without a rule is still accepted when it has a printer code; only one with neither
    // is unknown, and only then is the caller's check changed.
    if (r == nullptr && !has_printer_code(next)) {
        *check = Check::UNKNOWN_PAIR;
        return pair_text(cf, next) + " is not a control pair (no .PC defines it); the word is "
            "measured with all its characters, the pair's too";
    }
    if (r != nullptr && r->function == PAIR_BACK && column == 0)
        return pair_text(cf, next) + " at the start of the word has no column to go back over";
    return "";
}

// What makes the word ill-formed, as the width measure walks it.
std::string word_fault(const std::string& word, Check* check)
{
    // The masks keep a character above 127 from turning negative, so that it compares equal to the
    // unsigned values taken from the word below.
    int tc = params.TC.s[0] & 0xFF, cf = params.CF.s[0] & 0xFF;
    int column = 0, level = 0;
    for (size_t i = 0; i < word.size(); ++i) {
        int ch = static_cast<unsigned char>(word[i]);
        int next = i + 1 < word.size() ? static_cast<unsigned char>(word[i + 1]) : 0;
        if (ch == tc) {
            // The test for 32 or less also catches the 0 that stands for the end of the word. The
            // translated character is not skipped: the next turn of the loop counts it as one
            // column, so a translation character and its letter together take one.
            if (next <= 32 || next == tc || next == cf)
                return pair_text(tc, 0) + " must be followed by the printable character it "
                    "translates";
            continue;
        }
        if (ch < 32)
            return "the word holds the control character of code " + std::to_string(ch) +
                ", which a word may not hold";
        if (ch != cf) {
            column++;
            continue;
        }
        // Faults are told in the order they stand, the first one ending the walk. Once this
        // returns empty, a pair that goes back has a column to go back over, so the count below
        // cannot fall under 0.
        std::string fault = pair_fault(cf, tc, next, column, check);
        if (!fault.empty())
            return fault;
        const PairRule* r = control_pair(next);
        // Raising counts -1 and lowering +1, the comparison giving 1 or 0, so a word that raises
        // once and lowers once ends at 0. A pair with a printer code but no rule changes neither
        // level nor column.
        level += r == nullptr ? 0 : r->function == PAIR_RAISE ? -1 : r->function == PAIR_LOWER;
        column -= r != nullptr && r->function == PAIR_BACK;
        // The pair's letter is consumed with it; otherwise the next turn would count it as a
        // printed column.
        i++;
    }
    if (level != 0)
        return std::string("the word ends ") + (level < 0 ? "raised" : "lowered") +
            ": its " + pair_text(cf, '+') + " and " + pair_text(cf, '-') + " do not pair";
    // Reached when the walk finds nothing wrong itself, so the message still has an ending.
    return "its width cannot be measured";
}

// The word with its control bytes written as ^A, ^B, ...
std::string visible(const std::string& word)
{
    std::string s;
    for (char c : word) {
        if (static_cast<unsigned char>(c) < 32) {
            s += '^';
            // Adding 64 maps code 1 to "A", 2 to "B" and 27 to "[", which keeps raw control bytes
            // out of the message.
            s += static_cast<char>(c + 64);
        } else {
            s += c;
        }
    }
    return s;
}

}   // namespace

std::string bracketed(const std::string& s)
{
    // The first "<" and the last ">" are taken so that a word holding such signs itself stays
    // whole: "<a>b>" gives "a>b". Signs in the wrong order leave the text as it is.
    size_t a = s.find('<'), b = s.rfind('>');
    return a != std::string::npos && b != std::string::npos && b > a ? s.substr(a + 1, b - a - 1)
                                                                     : s;
}

// The cost of putting y for x on the doubled scale of distance2, where a case change, half a
// change, is still a whole number: 0 for the same character, 1 for "a" and "A", 2 for "a" and "b".
size_t letter_change(char32_t x, char32_t y)
{
    if (x == y)
        return 0;
    return utf8proc_toupper(static_cast<utf8proc_int32_t>(x)) ==
                   utf8proc_toupper(static_cast<utf8proc_int32_t>(y))
        ? 1
        : 2;
}

// The characters of a name in UTF-8; a byte that begins none stands for itself.
std::u32string characters(const std::string& s)
{
    std::u32string out;
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
    auto left = static_cast<utf8proc_ssize_t>(s.size());
    while (left > 0) {
        utf8proc_int32_t c;
        utf8proc_ssize_t n = utf8proc_iterate(p, left, &c);
        // A failed read gives no usable length, so one byte is taken by its value; this also makes
        // sure that the loop moves on and ends.
        if (n <= 0) {
            c = *p;
            n = 1;
        }
        out.push_back(static_cast<char32_t>(c));
        p += n;
        left -= n;
    }
    return out;
}

// Twice the edit distance of a and b: characters changed, added, taken away
// or two side by side swapped count 2, a change of case 1.
size_t distance2(const std::u32string& a, const std::u32string& b)
{
    // d[i][j] is the cost of turning the first i characters of a into the first j of b. The first
    // row and column are the costs against an empty text, 2 for each character.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = 2 * i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = 2 * j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t best = std::min(d[i - 1][j], d[i][j - 1]) + 2;
            best = std::min(best, d[i - 1][j - 1] + letter_change(a[i - 1], b[j - 1]));
            // Two neighbours that changed places cost 2 instead of the 4 of two replacements, so
            // "presidnet" is 2 away from "president". The letters must match exactly here, case
            // included.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, d[i - 2][j - 2] + 2);
            d[i][j] = best;
        }
    }
    return d[a.size()][b.size()];
}

std::string nearest_name(const std::string& name, const std::vector<std::string>& names)
{
    // Near enough: one change in four characters, and at least one.
    std::u32string typed = characters(name);
    // Starting one above the limit makes "smaller than best" mean "within the limit". A name of 9
    // characters allows 2 changes, a limit of 4; one of 3 characters still allows one change, a
    // limit of 2.
    size_t limit = 2 * std::max<size_t>(1, typed.size() / 4), best = limit + 1;
    std::string found;
    for (const std::string& n : names) {
        size_t d = distance2(typed, characters(n));
        // The name itself is no suggestion. Among equally near names the first in byte order wins,
        // so the order of the list does not matter; at limit + 1 found is still empty, and no name
        // sorts before that.
        if (n != name && (d < best || (d == best && n < found))) {
            best = d;
            found = n;
        }
    }
    return found;
}

// The text brings its own leading punctuation, as it is put directly behind a message; a limit
// with no setting here adds nothing.
std::string limit_hint(MessageLimit limit)
{
    if (limit == MessageLimit::POOL)
        return "; KELVO_POOL=N enlarges it, up to " + std::to_string(TRTBL_MAX);
    if (limit == MessageLimit::PUSHBACK)
        return " (the push-back buffer holds " + std::to_string(pushback_slots - 1) +
            " characters; KELVO_PUSHBACK=N enlarges it, up to " + std::to_string(PUSHBACK_MAX) +
            ")";
    return "";
}

std::string ill_formed_words(const std::string& text, Check* check)
{
    std::string word = bracketed(text);
    // word_fault must run before check is read, as it may set it to UNKNOWN_PAIR. That fault is
    // told without the word in front, the others behind the quoted word.
    std::string fault = word_fault(word, check);
    return *check == Check::UNKNOWN_PAIR ? fault : "\"" + visible(word) + "\": " + fault;
}

std::string pool_full_words(const std::string&, Check*)
{
    return "the definition pool is full: its " + std::to_string(trtbl_size) +
        " bytes hold the macros, strings, registers, diversions and codes defined so far";
}

std::string pool_room_words(const std::string&, Check*)
{
    return "fewer than " + std::to_string(TRTBL_WARN_ROOM) + " bytes of the definition pool (" +
        std::to_string(trtbl_size) + " bytes) are left for the codes of this command";
}

std::string nested_words(const std::string&, Check*)
{
    return "a definition began while another was being read: a reference to a string that is "
           "not defined, in a .DM body or a code sequence, asks for its value there; define the "
           "string before it";
}

std::string code_too_long_words(const std::string&, Check*)
{
    return "the code sequence has more than " + std::to_string(CODE_MAX) +
        " codes: the rest of it is not read";
}

std::string bad_code_words(const std::string&, Check*)
{
    return ".OU's codes cannot be read: each word must be a code of the base its first word "
           "names, and a period must end them";
}

std::string include_depth_words(const std::string&, Check*)
{
    return ".SO nests files more than " + std::to_string(FSTACK_DEPTH) +
        " deep: kelvo ends the run here";
}

std::string paper_words(const std::string& text, Check*)
{
    int vl = 0, pl = 0;
    std::sscanf(text.c_str(), "padv():VL=%d,PL=%d", &vl, &pl);
    return "this line belongs at line " + std::to_string(vl) +
        " of the page, above the paper's position (line " + std::to_string(pl) +
        "): the paper cannot move back, so it is printed where the paper stands";
}

}   // namespace kc
