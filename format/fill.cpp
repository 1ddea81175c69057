// Filling: text lines cut into words, packed into the pending line and justified.
#include <cstring>

#include "base/params.h"
#include "format/format.h"
#include "format/line_state.h"
#include "input/words.h"
#include "text/chars.h"
#include "text/scan.h"

PendingLine pending;
int16_t spread_direction = 0;

// Room for text on the next output line.
static int16_t text_room()
{
    int16_t room = w16(static_cast<long>(params.right_margin.s[0]) - params.next_indent);
    return room > LINE_BUDGET ? static_cast<int16_t>(LINE_BUDGET) : room;
}

static bool ends_in_two_blanks(const PendingLine* p)
{
    return p->bytes >= 2 && p->text[p->bytes - 1] == ' ' && p->text[p->bytes - 2] == ' ';
}

// The blanks a full line needs so that its last character lands on the margin.
static int16_t extra_blanks(int16_t room)
{
    int16_t extra = w16(static_cast<long>(room) - pending.width + 1);
    if (ends_in_two_blanks(&pending)) extra = w16(extra + 1);
    return extra;
}

void take_leading_blanks(char* line)
{
    break_line();
    int16_t n = 0;
    int16_t ts = params.TS.s[0] > 0 ? params.TS.s[0] : 1;
    int i = 0;
    for (; is_blank(line[i]); i++) {
        if (line[i] == ' ') {
            n = w16(n + 1);
            continue;
        }
        int16_t stop = w16((static_cast<long>(n / ts) + 1) * ts);
        n = stop < params.right_margin.s[0] ? stop : params.right_margin.s[0];
    }
    if (line[i] != '\n') put_param(P_TI, w16(static_cast<long>(params.next_indent) + n));
    std::memmove(line, line + i, std::strlen(line + i) + 1);
}

static void spread_pending(int16_t extra);

// True when the word and its blanks would take the text past its capacity.
static bool bytes_full(size_t len, int16_t blanks)
{
    return static_cast<size_t>(pending.bytes) + len + static_cast<size_t>(blanks) > LINE_BUDGET;
}

// Stores the word and as many of its blanks (one or two) as fit into the
// pending text. A short word from a buffer that can be read well beyond it
// is moved as one block of WORD_BLOCK bytes: what that brings behind the
// word is overwritten by the blanks and the zero byte, or lies behind the
// text.
constexpr size_t WORD_BLOCK = 16;

static inline void append_word(const char* word, size_t len, size_t readable, int16_t blanks)
{
    size_t at = static_cast<size_t>(pending.bytes);
    size_t keep = len;
    if (at + keep > LINE_BUDGET) keep = LINE_BUDGET - at;
    if (keep <= WORD_BLOCK && readable >= WORD_BLOCK && at + WORD_BLOCK <= sizeof pending.text)
        std::memcpy(pending.text + at, word, WORD_BLOCK);
    else
        std::memcpy(pending.text + at, word, keep);
    at += keep;
    int16_t* mark = pending.blank_at + pending.blanks;
    if (at + 2 <= LINE_BUDGET) {
        pending.text[at] = ' ';
        pending.text[at + 1] = ' ';
        mark[0] = static_cast<int16_t>(at);
        mark[1] = static_cast<int16_t>(at + 1);
        pending.blanks = static_cast<int16_t>(pending.blanks + blanks);
        at += static_cast<size_t>(blanks);
    } else {
        for (int16_t b = 0; b < blanks && at < LINE_BUDGET; b++) {
            pending.blank_at[pending.blanks++] = static_cast<int16_t>(at);
            pending.text[at++] = ' ';
        }
    }
    pending.text[at] = 0;
    pending.bytes = static_cast<int16_t>(at);
}

// Puts out the pending line, spread first when justifying, because the
// next word does not fit in room.
static void break_for_word(int16_t room)
{
    int16_t extra = extra_blanks(room);
    if (params.justify_flag != 0) spread_pending(extra);
    break_line();
}

// add_word for a word of len bytes, readable bytes of which can be read,
// followed by its blanks; a plain one (all its characters plain) needs no
// walk to be measured. True when it put out the line before the word.
static inline __attribute__((always_inline)) bool add_word_of(const char* word, size_t len,
                                                              size_t readable, bool plain,
                                                              int16_t blanks)
{
    int16_t w = plain ? plain_width(static_cast<int>(len), 1) : STRLN3(word, 1, 1);
    int16_t needed = w16(static_cast<long>(w) + blanks);
    int16_t room = text_room();
    bool broke = bytes_full(len, blanks) || w16(static_cast<long>(pending.width) + needed) > room;
    if (broke) break_for_word(room);
    pending.width = w16(static_cast<long>(pending.width) + needed);
    append_word(word, len, readable, blanks);
    pending.words = w16(pending.words + 1);
    if (word_top < pending.top) pending.top = word_top;
    return broke;
}

// add_word_of for a plain word of a padded line (WORD_BLOCK bytes may be
// read from it), with the room of the line known.
static inline __attribute__((always_inline)) bool add_plain_word(const char* word, int len,
                                                                 int16_t blanks, int16_t room)
{
    int16_t needed = w16(static_cast<long>(plain_width(len, 1)) + blanks);
    bool broke = bytes_full(static_cast<size_t>(len), blanks) || w16(static_cast<long>(pending.width) + needed) > room;
    if (broke) break_for_word(room);
    pending.width = w16(static_cast<long>(pending.width) + needed);
    append_word(word, static_cast<size_t>(len), WORD_BLOCK, blanks);
    pending.words = w16(pending.words + 1);
    return broke;
}

void add_word(const char* word)
{
    size_t len = std::strlen(word);
    add_word_of(word, len, len + 1, false, w16(1 + word_ends_sentence()));
}

// Adds a word that is not all plain, as a string of its own for STRLN3;
// true when it put out the line before it.
static bool add_odd_word(const char* text, int len, int16_t blanks)
{
    char word[LINE_SIZE];
    size_t n = static_cast<size_t>(len);
    std::memcpy(word, text, n);
    word[n] = 0;
    return add_word_of(word, n, n + 1, false, blanks);
}

// add_odd_word for the word from start up to stop of a padded line of size
// bytes, ended by a zero byte in place while it is measured.
static bool add_odd_word_at(char* text, int start, int stop, int size, int16_t blanks)
{
    char behind = text[stop];
    text[stop] = 0;
    bool broke = add_word_of(text + start, static_cast<size_t>(stop - start),
                             static_cast<size_t>(size + LINE_PAD - start), false, blanks);
    text[stop] = behind;
    return broke;
}

// The blanks behind the word from start up to stop: two behind a sentence.
static inline int16_t word_blanks(const char* text, int start, int stop)
{
    return w16(1 + ends_sentence(static_cast<unsigned char>(text[stop - 1]), text + start, stop - start));
}

// The words of the list from i on, as long as each is plain (when odd, the
// marks tell) and fits with its blanks. A plain word takes as many columns
// as bytes, so the bytes and the width of the pending line grow alike and
// one sum tells whether the next word fits both. The sums stay far within
// 16 bits: no word is longer than the line, and no width wraps.
template <bool odd>
static int add_fitting_words(const char* text, const LineWords* words, int i, const LineMarks* marks,
                             int16_t room)
{
    int at0 = pending.bytes, at = at0, nb = pending.blanks, first = i;
    int limit = at + (room - pending.width < LINE_BUDGET - at ? room - pending.width : LINE_BUDGET - at);
    char* out = pending.text;
    int16_t* blank_at = pending.blank_at;
    for (; i < words->count; i++) {
        int start = words->edge[2 * i], stop = words->edge[2 * i + 1], len = stop - start;
        int blanks = word_blanks(text, start, stop);
        if (at + len + blanks > limit) break;
        if (odd && next_set_mark(marks->odd, start) < stop) break;
        if (len <= static_cast<int>(WORD_BLOCK) && at + static_cast<int>(WORD_BLOCK) <= LINE_SIZE)
            std::memcpy(out + at, text + start, WORD_BLOCK);
        else
            std::memcpy(out + at, text + start, static_cast<size_t>(len));
        at += len;
        const int16_t places[2] = {static_cast<int16_t>(at), static_cast<int16_t>(at + 1)};
        std::memcpy(out + at, "  ", 2);
        std::memcpy(blank_at + nb, places, sizeof places);
        nb += blanks;
        at += blanks;
    }
    if (i == first) return i;
    plain_width(1, 1);
    out[at] = 0;
    pending.bytes = static_cast<int16_t>(at);
    pending.blanks = static_cast<int16_t>(nb);
    pending.width = w16(static_cast<long>(pending.width) + (at - at0));
    pending.words = w16(static_cast<long>(pending.words) + (i - first));
    return i;
}

// The words of a line that fits the line buffer, from a copy with LINE_PAD
// bytes of room behind it: the line is scanned once for the ends of its
// words and the characters that are not plain, and its words listed. The
// plain words that fit go in straight from the line; the room and the
// marks of the characters that are not plain are found again only behind
// a line put out (which may change the margins, the indent, TC or CF).
static void fill_marked(char* text, int size)
{
    LineMarks marks;
    mark_line(text, size, &marks);
    LineWords words;
    line_words(&marks, size, &words);
    bool odd = any_odd_in_words(&marks);
    int16_t tc = params.TC.s[0], cf = params.CF.s[0];
    int16_t room = text_room();
    for (int i = 0;; i++) {
        i = odd ? add_fitting_words<true>(text, &words, i, &marks, room)
                : add_fitting_words<false>(text, &words, i, &marks, room);
        if (i == words.count) return;
        int start = words.edge[2 * i], stop = words.edge[2 * i + 1];
        int16_t blanks = word_blanks(text, start, stop);
        bool broke = odd && next_set_mark(marks.odd, start) < stop
                         ? add_odd_word_at(text, start, stop, size, blanks)
                         : add_plain_word(text + start, stop - start, blanks, room);
        if (!broke) continue;
        room = text_room();
        if (tc != params.TC.s[0] || cf != params.CF.s[0]) {
            mark_line(text, size, &marks);
            odd = any_odd_in_words(&marks);
            tc = params.TC.s[0];
            cf = params.CF.s[0];
        }
    }
}

// Adds the words of a text line; one too long for the line buffer is read
// word by word.
static void fill_words(const char* line)
{
    static char padded[LINE_SIZE + LINE_PAD];
    size_t size = std::strlen(line) + 1;
    if (size <= LINE_SIZE) {
        fill_marked(static_cast<char*>(std::memcpy(padded, line, size)), static_cast<int>(size));
        return;
    }
    int at = 0, start, len;
    bool plain;
    while ((len = find_word(line, &at, &start, &plain)) > 0) {
        int16_t blanks = w16(1 + word_ends_sentence());
        if (plain)
            add_word_of(line + start, static_cast<size_t>(len), size - static_cast<size_t>(start), true, blanks);
        else
            add_odd_word(line + start, len, blanks);
    }
}

void process_text_line(char* line)
{
    if (is_space_char(line[0])) take_leading_blanks(line);
    if (params.centre_count > 0) {
        center_line(line);
        put_line(line);
        put_param(P_CE, w16(params.centre_count - 1));
        return;
    }
    if (line[0] == '\n') {
        space_lines(params.line_spacing.s[0]);
        return;
    }
    if (params.fill_mode.s[0] == 0) {
        put_line(line);
        return;
    }
    fill_words(line);
    line[0] = 0;   // all of it taken, as by next_word
}

// The blanks that one gap receives, by the present direction. Mostly there
// are fewer blanks to spread than gaps: the share is then 0 or 1, found
// without a division.
static int16_t gap_share(int16_t extra, int16_t gaps)
{
    if (gaps < 1) gaps = 1;
    if (extra > 0 && extra <= gaps) return spread_direction == 1 && extra < gaps ? 0 : 1;
    if (spread_direction == 1) return static_cast<int16_t>(extra / gaps);
    return static_cast<int16_t>((extra - 1) / gaps + 1);
}

// The rest of spread_line blank by blank, once there are no more blanks to
// spread than gaps (and so it stays), with i the character to move and j
// its place. Each blank then gets one more or none: in the direction 1, the
// blanks get none until as many are left as there are blanks to spread, so
// all right of the first one that gets one moves as a whole; from there on,
// and in the other direction from the start, every blank gets one until
// none are left. That last part puts a blank in front of every character
// it moves, so as not to test for the blank: the next character takes that
// place unless the gap got it.
static void spread_few(char* text, int i, int j, int16_t extra, int16_t gaps)
{
    if (j <= i) return;
    if (spread_direction == 1) {
        int none = gaps - extra;   // blanks from the right that get none
        int q = i;
        for (int seen = 0; q >= 0 && (seen += text[q] == ' ') <= none; q--) {}
        if (q < 0) return;   // not so many blanks: cannot happen
        std::memmove(text + q + 1 + (j - i), text + q + 1, static_cast<size_t>(i - q));
        j -= i - q;
        i = q;
    }
    while (j > i) {
        char c = text[i];
        text[j] = c;
        text[j - 1] = ' ';
        int blank = c == ' ' ? 1 : 0;
        j -= blank + 1;
        i--;
    }
}

// The spread moving the line a character at a time from the right, for a
// text with too few blanks for its words.
static void spread_by_blanks(char* text, int i, int16_t extra, int16_t gaps)
{
    int j = i + extra;
    text[j + 1] = 0;
    while (j > i && extra > gaps) {
        text[j] = text[i];
        if (text[i] == ' ') {
            int16_t n = gap_share(extra, gaps);
            extra = w16(extra - n);
            gaps = w16(gaps - 1);
            for (int16_t k = 0; k < n; k++) text[--j] = ' ';
        }
        i--;
        j--;
    }
    spread_few(text, i, j, extra, gaps);
}

// What the spread gives each of the nb blanks, by their order from the
// left, into add: from the right, each blank its share while there are more
// blanks to spread than gaps; then, as spread_few does, one each to as many
// as are left, in the direction 1 after passing over those that get none.
// Returns the first blank that gets any (every one before it gets none),
// -1 when there are too few blanks for that.
static int plan_spread(int nb, int16_t extra, int16_t gaps, int16_t* add)
{
    int k = nb - 1;
    for (; extra > 0 && extra > gaps; k--) {
        if (k < 0) return -1;
        int16_t n = gap_share(extra, gaps);
        add[k] = n;
        extra = w16(extra - n);
        gaps = w16(gaps - 1);
    }
    if (extra <= 0) return k + 1;
    int skip = spread_direction == 1 ? gaps - extra : 0;
    for (int b = k - skip + 1; b <= k; b++) add[b] = 0;
    k -= skip;
    if (k - extra + 1 < 0) return -1;
    for (int b = k - extra + 1; b <= k; b++) add[b] = 1;
    return k - extra + 1;
}

// Copies the n bytes at from (within a buffer of LINE_SIZE) to to, which
// has WORD_BLOCK bytes of room behind them: a short piece as one block.
static inline void copy_piece(char* to, const char* text, int from, int n)
{
    if (n <= static_cast<int>(WORD_BLOCK) && from + static_cast<int>(WORD_BLOCK) <= LINE_SIZE)
        std::memcpy(to, text + from, WORD_BLOCK);
    else
        std::memcpy(to, text + from, static_cast<size_t>(n));
}

// The text up to its last character at i, with add[b] more blanks behind
// the blank at[b], from the blank first on: the words are copied once, left
// to right.
static void widen_gaps(char* text, int i, const int16_t* at, const int16_t* add, int first, int nb)
{
    char out[LINE_SIZE + WORD_BLOCK];
    int from = first < nb ? at[first] + 1 : i + 1;
    std::memcpy(out, text, static_cast<size_t>(from));
    int o = from;
    for (int b = first; b < nb; b++) {
        if (add[b] == 0) continue;
        int upto = at[b] + 1;
        copy_piece(out + o, text, from, upto - from);
        o += upto - from;
        from = upto;
        if (add[b] <= 4)
            std::memcpy(out + o, "    ", 4);
        else
            std::memset(out + o, ' ', static_cast<size_t>(add[b]));
        o += add[b];
    }
    std::memcpy(out + o, text + from, static_cast<size_t>(i + 1 - from));
    o += i + 1 - from;
    out[o] = 0;
    std::memcpy(text, out, static_cast<size_t>(o + 1));
}

// widen_gaps when each of the blanks at[lo] to at[hi] gets one more and no
// other gets any: the text before the first of them stays where it is.
static void widen_each(char* text, int i, const int16_t* at, int lo, int hi)
{
    char out[LINE_SIZE + WORD_BLOCK];
    int from = at[lo] + 1, o = 0;
    for (int b = lo; b < hi; b++) {
        out[o++] = ' ';
        int upto = at[b + 1] + 1;
        copy_piece(out + o, text, from, upto - from);
        o += upto - from;
        from = upto;
    }
    out[o++] = ' ';
    std::memcpy(out + o, text + from, static_cast<size_t>(i + 1 - from));
    o += i + 1 - from;
    out[o] = 0;
    std::memcpy(text + at[lo] + 1, out, static_cast<size_t>(o + 1));
}

// spread_line once the text ends at i with the nb blanks at before it. With
// no more blanks to spread than gaps, those that get one are a row: the
// last ones, or in the direction 1 those before the gaps - extra last ones.
static void spread_at(char* text, int i, int16_t extra, int16_t gaps, const int16_t* at, int nb)
{
    if (i + extra > LINE_BUDGET - 1) extra = static_cast<int16_t>(LINE_BUDGET - 1 - i);
    if (extra > 0 && extra <= gaps) {
        int hi = nb - 1 - (spread_direction == 1 ? gaps - extra : 0);
        int lo = hi - extra + 1;
        if (lo >= 0) {
            widen_each(text, i, at, lo, hi);
            return;
        }
    }
    int16_t add[LINE_SIZE];
    int first = plan_spread(nb, extra, gaps, add);
    if (first >= 0)
        widen_gaps(text, i, at, add, first, nb);
    else
        spread_by_blanks(text, i, extra, gaps);
}

void spread_line(char* text, int16_t extra, int16_t words)
{
    if (extra <= 0 || words <= 1) return;
    spread_direction = spread_direction == 0 ? 1 : 0;
    int i = static_cast<int>(trim_trailing(text)) - 1;
    if (i < 0) return;
    int16_t at[LINE_SIZE];
    int nb = 0;
    for (int k = 0; k <= i; k++)
        if (text[k] == ' ') at[nb++] = static_cast<int16_t>(k);
    spread_at(text, i, extra, w16(words - 1), at, nb);
}

// spread_line for the pending text, whose blanks are known.
static void spread_pending(int16_t extra)
{
    if (extra <= 0 || pending.words <= 1) return;
    spread_direction = spread_direction == 0 ? 1 : 0;
    int i = pending.bytes - 1;
    while (i >= 0 && pending.text[i] == ' ') i--;
    pending.text[i + 1] = 0;
    if (i < 0) return;
    int nb = pending.blanks;
    while (nb > 0 && pending.blank_at[nb - 1] > i) nb--;
    spread_at(pending.text, i, extra, w16(pending.words - 1), pending.blank_at, nb);
}

void break_line()
{
    if (pending.bytes != 0) put_line(pending.text);
    pending.text[0] = 0;
    pending.bytes = 0;
    pending.width = 0;
    pending.words = 0;
    pending.top = 0;
    pending.blanks = 0;
}

void justify_and_break()
{
    if (params.fill_mode.s[0] == 0) return;
    spread_pending(extra_blanks(text_room()));
    break_line();
}

bool line_pending()
{
    return pending.bytes != 0;
}

void reset_filler()
{
    pending.text[0] = 0;
    pending.bytes = 0;
    pending.width = 0;
    pending.words = 0;
    pending.top = 0;
    pending.blanks = 0;
    spread_direction = 0;
    word_top = word_bottom = line_top = line_bottom = 0;
}
