// The checks of what the run reads and prints: words and lines past the
// margin, modes and codes left on, translations, titles, and the control
// codes from their text line to the device line that prints them.
#include "checker/engine.h"

#include "checker/bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/limits.h"
#include "base/params.h"
#include "definitions/definitions.h"
#include "device/device.h"
#include "format/format.h"
#include "input/input.h"
#include "input/words.h"
#include "text/chars.h"
#include "translate/translate.h"

namespace kc {

namespace {

// " and the carriage's ..." for a line that ends past the widest carriage.
std::string past_carriage(long end)
{
    return end > CARRIAGE_COLUMNS
        ? " and past the widest carriage (" + std::to_string(CARRIAGE_COLUMNS) + " columns)"
        : "";
}

bool diverting(Checker& ck)
{
    return ck.names.open_def.on && !ck.names.open_def.macro;
}

void __attribute__((noinline)) tell_pool(Checker& ck)
{
    ck.lines.pool_told = true;
    add_plain(ck, ck.reading.line_place, Check::NEAR_LIMIT,
              "the definition pool is " + std::to_string(trtbl_free * 100L / trtbl_size) +
                  " % full (" + std::to_string(trtbl_free) + " of " + std::to_string(trtbl_size) +
                  " bytes); KELVO_POOL=N enlarges it, up to " + std::to_string(TRTBL_MAX));
}

void __attribute__((noinline)) tell_pushback(Checker& ck, long held, long room)
{
    ck.lines.pushback_told = true;
    add(ck, ck.reading.line_place, Check::NEAR_LIMIT,
        "the push-back buffer is " + std::to_string(held * 100 / room) + " % full (" +
            std::to_string(held) + " of " + std::to_string(room) +
            " characters); KELVO_PUSHBACK=N enlarges it, up to " + std::to_string(PUSHBACK_MAX),
        inner_chain(ck));
}

}   // namespace

// Tested at every line: the messages are made out of its way.
void tell_limits(Checker& ck)
{
    if (!ck.lines.pool_told && trtbl_free * 10L > trtbl_size * 9L)
        tell_pool(ck);
    long held = pushback_count, room = pushback_slots - 1L;
    if (!ck.lines.pushback_told && held * 10 > room * 9)
        tell_pushback(ck, held, room);
}

namespace {

// The width of the len characters at word, measured in place.
int width_of(char* word, int len)
{
    char after = word[len];
    word[len] = 0;
    int w = word_width(word);
    word[len] = after;
    return w;
}

// Whether the n bytes at text hold a stretch of more than longest bytes
// that in takes. Each such stretch takes in one of the places longest,
// 2 * longest + 1, ... (one in every longest + 1), so only the stretches
// through those places are measured.
template <typename In>
bool holds_stretch_over(const char* text, size_t n, size_t longest, In in)
{
    for (size_t i = longest; i < n; i += longest + 1) {
        if (!in(text[i]))
            continue;
        size_t from = i, to = i + 1;
        while (to < n && in(text[to]))
            to++;
        while (from > 0 && in(text[from - 1]))
            from--;
        if (to - from > longest)
            return true;
    }
    return false;
}

// Whether a word of the n bytes at line may be wider than room columns: no
// word is wider than its bytes are many.
bool may_hold_wider(const char* line, size_t n, long room)
{
    return room < 0 || holds_stretch_over(line, n, static_cast<size_t>(room),
                                          [](char c) { return !ends_word(c); });
}

void check_words(Checker& ck, const char* line, size_t n)
{
    if (params.fill_mode.s[0] == 0 || params.centre_count > 0)
        return;
    long rm = params.right_margin.s[0];
    long room = std::min<long>(std::max(rm - params.indent.s[0], rm - params.next_indent),
                               LINE_BUDGET);
    if (!may_hold_wider(line, n, room))
        return;
    std::string longer;   // a line longer than the padded copy holds (none is, as read)
    bool padded = n + 1 + LINE_PAD <= ck.lines.padded.size();
    if (!padded)
        longer.assign(line, n + 1);
    char* text = padded ? ck.lines.padded.data() : &longer[0];
    if (padded)
        std::memcpy(text, line, n + 1);
    int at = 0, start = 0;
    bool plain = false;
    int len;
    while ((len = padded ? find_word_padded(text, &at, &start, &plain)
                         : find_word(text, &at, &start, &plain)) > 0) {
        int w = plain ? len : width_of(text + start, len);
        if (w > room)
            add(ck, line_column(ck, start), Check::LONG_WORD,
                "word of width " + std::to_string(w) + " is wider than the line (" +
                    std::to_string(room) + " columns): it runs past the right margin",
                ck.reading.line_chain);
    }
}

void switch_mode(Checker& ck, Mode* m, bool on, int index)
{
    if (on && !m->on)
        copy_line_column(ck, index, &m->since);
    m->on = on;
}

std::string pair_name(int letter)
{
    return outside(std::string(1, static_cast<char>(params.CF.s[0])) + static_cast<char>(letter));
}

// A pair whose printer code .PC defined: a capital letter waits for its small one.
void code_pair(Checker& ck, int letter, int index)
{
    if (letter >= 'a' && letter <= 'z') {
        ck.lines.codes_on.erase(letter - 'a' + 'A');
    } else if (letter >= 'A' && letter <= 'Z' && !ck.lines.codes_on.count(letter)) {
        ck.lines.codes_on[letter] = {line_column(ck, index), ck.reading.line_chain};
    }
}

// The built-in pair of each letter (control_pair), looked up once.
const PairRule* pair_rule(int letter)
{
    static const auto rules = [] {
        std::array<const PairRule*, 256> by_letter{};
        for (int c = 0; c < 256; ++c)
            by_letter[static_cast<size_t>(c)] = control_pair(c);
        return by_letter;
    }();
    return letter >= 0 && letter < 256 ? rules[static_cast<size_t>(letter)] : control_pair(letter);
}

// One control pair of a text line: a mode the device switches, or a code.
void take_pair(Checker& ck, const Mark& m)
{
    const PairRule* r = pair_rule(m.letter);
    bool level = r != nullptr && (r->function == PAIR_RAISE || r->function == PAIR_LOWER);
    if (!level && has_printer_code(m.letter)) {
        code_pair(ck, m.letter, m.index);
        return;
    }
    if (r == nullptr)
        return;
    PairFunction f = r->function;
    if (f == PAIR_UNDERLINE_ON || f == PAIR_UNDERLINE_OFF)
        switch_mode(ck, &ck.lines.underline, f == PAIR_UNDERLINE_ON, m.index);
    if (f == PAIR_STRIKE_ON || f == PAIR_STRIKE_OFF)
        switch_mode(ck, &ck.lines.strike, f == PAIR_STRIKE_ON, m.index);
    if (level && ck.lines.level == 0)
        copy_line_column(ck, m.index, &ck.lines.level_since);
    if (level)
        ck.lines.level += f == PAIR_RAISE ? -1 : 1;
}

void take_translation(Checker& ck, const Mark& m)
{
    if (table_slot(m.letter) < 0)
        return;
    if (table_entry(trtab, m.letter) != NULLPOS) {
        if (ck.lines.translations_used.count(m.letter) == 0)   // its first use
            ck.lines.translations_used.emplace(m.letter, line_column(ck, m.index));
        return;
    }
    std::string tr = std::string(1, static_cast<char>(params.TC.s[0])) +
        static_cast<char>(m.letter);
    add(ck, line_column(ck, m.index), Check::UNDEFINED_TRANSLATION,
        "no .TR defines " + outside(tr) + ": it prints as \"" + outside(tr.substr(0, 1)) + "?\"",
        ck.reading.line_chain);
}

// Underlining, strike-through, the level and the codes of .PC, as the
// control pairs of a text line set them, and its translations.
void scan_modes(Checker& ck, const char* line)
{
    scan_line(line, &ck.lines.marks);
    for (const Mark& m : ck.lines.marks.pairs)
        take_pair(ck, m);
    for (const Mark& m : ck.lines.marks.translations)
        take_translation(ck, m);
}

// Whether a text line is printed as it stands: no fill, or centred.
bool printed_as_it_stands()
{
    return params.centre_count > 0 || params.fill_mode.s[0] == 0;
}

// A line printed as it stands that ends past the right margin.
void check_margin(Checker& ck, const char* line)
{
    bool centred = params.centre_count > 0;
    std::string text(line, std::strcspn(line, "\n"));
    long rm = params.right_margin.s[0], ti = params.next_indent;
    long w = line_width(text.c_str(), 1);
    long start = centred ? std::max(0L, (rm + ti - w) / 2) : ti;
    if (text.empty() || start + w <= rm)
        return;
    add(ck, line_column(ck, 0), Check::PAST_MARGIN,
        std::string(centred ? "centred" : "no-fill") + " line of " + std::to_string(w) +
            " columns from column " + std::to_string(start + 1) + " ends at column " +
            std::to_string(start + w) + ", past the right margin at " + std::to_string(rm) +
            past_carriage(start + w),
        ck.reading.line_chain);
}

// From now on each control code is placed where the run reports it.
void lose_codes(Checker& ck)
{
    ck.lines.codes_lost = true;
    ck.lines.codes.clear();
}

// A control code: a character that the sweep reports as weird.
bool is_code(char c)
{
    return char_class(static_cast<unsigned char>(c)) == CLS_OTHER;
}

// True when the n bytes at text hold a control code; holding, what they
// hold (see holds). Most lines hold none.
bool has_code(const char* text, size_t n, unsigned holding)
{
    if ((holding & HOLDS_CODE) == 0)
        return false;
    for (size_t i = 0; i < n; ++i)
        if ((fixed_bits_of(static_cast<unsigned char>(text[i])) & CH_CODE) != 0 && is_code(text[i]))
            return true;
    return false;
}

// What the n bytes of a line hold: codes, the characters of pairs.
unsigned line_holds(const char* text, size_t n)
{
    return holds(text, n, static_cast<char>(params.TC.s[0]), static_cast<char>(params.CF.s[0]));
}

// The control codes of a text line that the filler takes wait, each with
// its place, for the device line that prints them.
void keep_codes(Checker& ck, const char* line, size_t n, unsigned holding)
{
    if (ck.lines.codes_lost || !has_code(line, n, holding))
        return;
    for (size_t i = 0; line[i] != 0; ++i) {
        if (!is_code(line[i]))
            continue;
        Code code;
        code.value = static_cast<unsigned char>(line[i]);
        if (!ck.reading.awaiting_line) {   // else no byte of the line came from a file
            code.place = line_column(ck, static_cast<int>(i));
            code.chain = ck.reading.line_chain;
            code.via = read_back_from(ck, code.place);
        }
        ck.lines.codes.push_back(code);
    }
    if (ck.lines.codes.size() > CODES_WAITING_MAX)
        lose_codes(ck);
}

}   // namespace

void line_read(Checker& ck, const char* line)
{
    ck.lines.input_done = false;
    ck.reading.ref_pending = false;
    copy_place(&ck.reading.last_line_place, ck.reading.line_place);
    if (defining || diverting(ck))
        return;   // a line of a macro body, a code sequence or a diversion
    if (line[0] == '.') {
        check_command_line(ck, line);
        return;
    }
    size_t n = std::strlen(line);
    unsigned holding = line_holds(line, n);
    check_words(ck, line, n);
    if (printed_as_it_stands())   // else filled: most lines
        check_margin(ck, line);
    if ((holding & HOLDS_MARK) != 0)   // else no pair and no translation: most lines
        scan_modes(ck, line);
    keep_codes(ck, line, n, holding);
}

namespace {

// A note at the latest line read when it stands in another file than file.
void note_last_line(Checker& ck, int index, const std::string& file)
{
    if (index < 0 || ck.reading.last_line_place.file == file ||
        ck.reading.last_line_place.line == 0)
        return;
    ck.store.out.diagnostics[static_cast<size_t>(index)].notes.push_back(
        {ck.reading.last_line_place, "the last line read before the end of " + file});
}

void tell_mode(Checker& ck, Mode* m, const char* what, const std::string& file)
{
    if (m->on)
        note_last_line(ck,
                       add_plain(ck, m->since, Check::OPEN_MODE,
                                 std::string(what) + " is still on at the end of " + file),
                       file);
    m->on = false;
}

void tell_codes(Checker& ck, const std::string& file)
{
    for (const auto& c : ck.lines.codes_on) {
        int small = c.first - 'A' + 'a';
        add(ck, c.second.first, Check::CODE_LEFT_ON,
            pair_name(c.first) + " (a code of .PC) is used here and " + pair_name(small) +
                " never follows it by the end of " + file + ": what it turns on stays on",
            c.second.second);
    }
    ck.lines.codes_on.clear();
}

}   // namespace

void input_ends(Checker& ck)
{
    if (ck.names.open_def.on)
        tell_unclosed(ck);
    if (fstack_depth > 0)
        return;   // an included file: the modes go on in the file that named it
    ck.lines.input_done = true;
    auto it = ck.reading.sources.find(infile);
    std::string file = it != ck.reading.sources.end() ? it->second.name : "the input";
    tell_codes(ck, file);
    tell_mode(ck, &ck.lines.underline, "underlining (^U)", file);
    tell_mode(ck, &ck.lines.strike, "strike-through (^X)", file);
    if (ck.lines.level != 0)
        add_plain(ck, ck.lines.level_since, Check::OPEN_MODE,
                  std::string(ck.lines.level < 0 ? "raised" : "lowered") +
                      " text (^+ ^-) is not back on the line at the end of " + file);
    ck.lines.level = 0;
}

namespace {

// The kind of a title being printed, as the where tap names it.
TitleKind title_kind(const char* name)
{
    static const char* const kinds[TITLE_KINDS] = {"EH", "OH", "EF", "OF"};
    int k = 0;
    while (k < TITLE_KINDS - 1 && std::strcmp(kinds[k], name) != 0)
        k++;
    return static_cast<TitleKind>(k);
}

// The most columns that line_width can give a title's part: one for each
// byte, and for a "#" as many as the page number can have characters.
long widest_width(const char* part)
{
    constexpr long NUMBER_MOST = sizeof "-32768" - 1;   // an int16_t's widest
    long w = static_cast<long>(std::strlen(part));
    for (const char* p = std::strchr(part, '#'); p != nullptr; p = std::strchr(p + 1, '#'))
        w += NUMBER_MOST - 1;
    return w;
}

// A title whose parts take more than the title width: a part is left out.
// Most titles are too short to be measured at all.
void check_title_width(Checker& ck, TitleKind kind)
{
    const Title& t = title_of(kind);
    long ow = params.title_width.s[0];
    if (widest_width(t.buf) + widest_width(t.centre) + widest_width(t.right) <= ow)
        return;
    int16_t number = page.current_page;
    long w = line_width(t.buf, number) + line_width(t.centre, number) + line_width(t.right, number);
    if (w <= ow)
        return;   // no key to make
    std::string key = ck.lines.title_place.file + ":" + std::to_string(ck.lines.title_place.line);
    if (!ck.lines.titles_told.insert(key).second)
        return;
    add_plain(ck, ck.lines.title_place, Check::PAST_MARGIN,
              "title of " + std::to_string(w) + " columns is wider than the title width (.OW " +
                  std::to_string(ow) + "): a part that does not fit is left out" +
                  past_carriage(w));
}

}   // namespace

// A title's command: the kinds it sets keep its place and its line.
void keep_title(Checker& ck, long kinds, const Place& at, const std::string& text)
{
    for (int k = 0; k < TITLE_KINDS; ++k)
        if ((kinds & (1L << k)) != 0)
            ck.lines.titles[k] = {at, text};
}

void title_begins(Checker& ck, const char* name)
{
    TitleKind kind = title_kind(name);
    ck.lines.in_title = true;
    auto it = ck.lines.titles.find(kind);
    bool set = it != ck.lines.titles.end();
    copy_place(&ck.lines.title_place, set ? it->second.first : ck.reading.line_place);
    if (set)
        ck.lines.title_text = it->second.second;
    else
        ck.lines.title_text.clear();
    check_title_width(ck, kind);
}

void title_ends(Checker& ck)
{
    ck.lines.in_title = false;
}

namespace {

// The control codes of a device line, in its order.
std::vector<int> device_codes(const char* text)
{
    std::vector<int> values;
    for (const char* p = text; *p != 0; ++p)
        if (is_code(*p))
            values.push_back(static_cast<unsigned char>(*p));
    return values;
}

// The codes of a text line's device line: the first of those waiting,
// when they are the same codes.
std::vector<Code> waiting_codes(Checker& ck, const std::vector<int>& values)
{
    std::vector<Code> held(values.size());
    bool same = !ck.lines.codes_lost && ck.lines.codes.size() >= values.size();
    for (size_t k = 0; same && k < values.size(); ++k)
        same = ck.lines.codes[k].value == values[k];
    if (!same) {
        lose_codes(ck);
        return held;
    }
    auto end = ck.lines.codes.begin() + static_cast<std::ptrdiff_t>(values.size());
    std::move(ck.lines.codes.begin(), end, held.begin());
    ck.lines.codes.erase(ck.lines.codes.begin(), end);
    return held;
}

// The codes of a title's device line, at their columns of its command
// line when they are all there, in the same order.
std::vector<Code> title_codes(Checker& ck, const std::vector<int>& values)
{
    std::vector<Code> held(values.size());
    std::vector<int> columns;
    const std::string& t = ck.lines.title_text;
    for (size_t i = 0; i < t.size(); ++i)
        if (is_code(t[i]))
            columns.push_back(static_cast<int>(i));
    for (size_t k = 0; k < values.size() && columns.size() == values.size(); ++k) {
        if (static_cast<unsigned char>(t[static_cast<size_t>(columns[k])]) != values[k])
            return std::vector<Code>(values.size());
        held[k].value = values[k];
        held[k].place = ck.lines.title_place;
        held[k].place.column = columns[k] + 1;
    }
    return held;
}

}   // namespace

// The columns the code of a translation prints: its printable bytes, less
// one for each backspace; -1 when it holds another control code, whose
// effect on the head cannot be told.
int code_columns(pos_t code)
{
    if (code == NULLPOS || code >= trtbl_size)
        return -1;
    int n = TRTBL[code], columns = 0;
    for (int i = 1; i <= n && code + i < trtbl_size; ++i) {
        int b = TRTBL[code + i];
        if (b == 8)
            columns--;
        else if (b < 32 || b > 126)
            return -1;
        else
            columns++;
    }
    return columns;
}

// A printed line that the translations in it, each counted as one column,
// put past the right margin: told once for each translation.
void check_wide_translations(Checker& ck, const char* text)
{
    const char tc = static_cast<char>(pair_char(params.TC.s[0]));   // the one of its class
    const char* p = tc != 0 ? std::strchr(text, tc) : nullptr;
    if (p == nullptr)
        return;   // no translation in the line
    long extra = 0;
    std::vector<int> wide;
    for (; p != nullptr && p[1] != 0; p = std::strchr(p + 2, tc)) {
        int x = static_cast<unsigned char>(p[1]);
        int columns = code_columns(table_entry(trtab, x));
        if (columns > 1) {
            extra += columns - 1;
            wide.push_back(x);
        }
    }
    long rm = params.right_margin.s[0];
    long w = wide.empty() ? 0 : line_width(text, page.current_page);
    if (wide.empty() || w > rm || w + extra <= rm)
        return;
    for (int x : wide) {
        if (!ck.lines.wide_told.insert(x).second)
            continue;
        auto used = ck.lines.translations_used.find(x);
        std::string tr = outside(std::string(1, static_cast<char>(params.TC.s[0])) +
                                 static_cast<char>(x));
        add_plain(ck, used != ck.lines.translations_used.end() ? used->second : current_place(ck),
                  Check::WIDE_TRANSLATION,
                  tr + " prints " + std::to_string(code_columns(table_entry(trtab, x))) +
                      " columns and is counted as one: a line it stands in takes " +
                      std::to_string(w + extra) + " columns, past the right margin at " +
                      std::to_string(rm));
    }
}

// A justified line whose widest gap passes LOOSE_GAP blanks: no word could
// be broken to fill it.
void check_loose_line(Checker& ck, const char* text)
{
    if (params.fill_mode.s[0] == 0 || params.justify_flag == 0 || params.centre_count > 0 ||
        ck.lines.in_title)
        return;
    size_t i = 0;   // the indent
    while (text[i] == ' ')
        i++;
    if (!holds_blank_run(text + i, std::strlen(text + i), 1 + LOOSE_GAP))
        return;   // no gap as wide: most lines
    std::vector<int> gaps;
    auto ends = [text](size_t at) {
        return char_class(static_cast<unsigned char>(text[at])) == CLS_LINE_END;
    };
    while (!ends(i)) {
        size_t from = i;
        while (text[i] == ' ')
            i++;
        if (i > from && !ends(i))
            gaps.push_back(static_cast<int>(i - from));
        i += i == from ? 1 : 0;
    }
    int widest = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
    if (widest <= 1 + LOOSE_GAP)
        return;
    std::string shown;
    for (int g : gaps)
        shown += (shown.empty() ? "" : " ") + std::to_string(g);
    add_plain(ck, current_place(ck), Check::LOOSE_LINE,
              "a justified line printed here has gaps of " + shown + " blanks (the widest " +
                  std::to_string(widest) +
                  "): a long word that did not fit left it loose; break the word or reword");
}

// A device line is printed: its codes that the sweeps meet, in the order
// they meet them (as the sweep reads the line: a pair's second character
// is no code of its own, and a line end stops it), wait for their messages.
void line_prints(Checker& ck, const char* text)
{
    if (!ck.lines.input_done) {   // after it: the glossary's lines, laid out by kelvo
        check_wide_translations(ck, text);
        check_loose_line(ck, text);
    }
    ck.lines.printing.clear();
    if (!ck.lines.in_title && ck.lines.codes.empty())
        return;   // no code waits for it: any it holds is placed where the run is
    size_t n = std::strlen(text);
    if (!has_code(text, n, line_holds(text, n)))
        return;
    std::vector<int> values = device_codes(text);
    std::vector<Code> held = ck.lines.in_title ? title_codes(ck, values)
                                               : waiting_codes(ck, values);
    ck.lines.printing_told = 0;
    size_t k = 0;   // the code of held that the next one is
    for (size_t i = 0; text[i] != 0; ++i) {
        int cls = char_class(static_cast<unsigned char>(text[i]));
        if (cls == CLS_LINE_END)
            break;
        if (cls == CLS_TRANSLATION || cls == CLS_CONTROL) {
            if (text[i + 1] == 0)
                break;
            k += is_code(text[++i]) ? 1 : 0;
        } else if (cls == CLS_OTHER) {
            ck.lines.printing.push_back(held[k++]);
        }
    }
}

}   // namespace kc
