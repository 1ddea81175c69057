// The decoders of the sources: held first lines and the declaration, the byte view over the file buffer, UTF-8 and code pages, NFC.
#include "text/decode.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <utf8proc.h>

#include "base/messages.h"
#include "base/output.h"
#include "platform/platform.h"
#include "text/charmap.h"
#include "text/chars.h"
#include "text/encoding.h"
#include "text/scan.h"

namespace {

constexpr int32_t REPLACEMENT = 0xFFFD;
constexpr int KEYBOARD = -2;   // the stream of the typed lines' decoder
constexpr int NEED = -2;       // a byte that the view does not hold yet
constexpr int END = -1;        // no byte: the source has ended
constexpr int BUF_SIZE = DECLARATION_HOLD + 4 * CLUSTER_MAX;

struct Decoder {
    bool used;
    int stream;
    CodeSet set;
    bool held;    // the first lines have been looked at
    bool ended;   // the source ended behind buf
    unsigned char buf[BUF_SIZE];   // bytes taken from the source, not yet decoded
    int pos, len;
    int32_t chars[CLUSTER_MAX];    // the characters of a group still to hand out
    int next, count;
    bool bad;     // the group's first character stands for a malformed byte
    bool alone;   // the group is one character that a plain run may take
    const unsigned char* peek;   // the file's own buffer as last looked at
    int peek_n;
};

Decoder decoders[DECODERS];
Piece piece;
unsigned char piece_raw[4 * CLUSTER_MAX];
int (*typed_get)();
bool limit_told;

Decoder* last_found;   // the decoder that find found last

Decoder* find(int h)
{
    if (last_found != nullptr && last_found->used && last_found->stream == h)
        return last_found;
    for (Decoder& d : decoders)
        if (d.used && d.stream == h)
            return last_found = &d;
    return nullptr;
}

Decoder* find_free()
{
    for (Decoder& d : decoders)
        if (!d.used)
            return &d;
    return nullptr;
}

void start(Decoder* d, int h, const CodeSet& set, bool held)
{
    d->used = true;
    d->stream = h;
    d->set = set;
    d->held = held;
    d->ended = false;
    d->pos = d->len = 0;
    d->next = d->count = 0;
}

// The next raw byte of the source for buf: file_getc (which folds a
// carriage return and a line feed, and ends at the byte 26) or the keyboard.
int pull(Decoder* d)
{
    if (d->ended)
        return END;
    int c = d->stream == KEYBOARD ? typed_get() : file_getc(d->stream);
    if (c < 0) {
        d->ended = true;
        return END;
    }
    if (d->pos > 0 && d->len == BUF_SIZE) {
        std::memmove(d->buf, d->buf + d->pos, static_cast<size_t>(d->len - d->pos));
        d->len -= d->pos;
        d->pos = 0;
    }
    if (d->len == BUF_SIZE)
        return END;   // a group longer than the buffer is cut here
    d->buf[d->len++] = static_cast<unsigned char>(c);
    return c;
}

// Looks at the file's own buffer again (it may have been read on).
void look(Decoder* d)
{
    d->peek_n = d->stream == KEYBOARD || d->ended ? 0 : file_peek(d->stream, &d->peek);
}

// The byte i places ahead: in buf, then in the file's own buffer (looked
// at, not taken); NEED where that buffer ends.
int view_at(Decoder* d, int i)
{
    int held = d->len - d->pos;
    if (i < held)
        return d->buf[d->pos + i];
    if (d->ended)
        return END;
    if (d->stream == KEYBOARD)
        return NEED;
    if (d->peek_n == 0)
        return END;
    i -= held;
    return i < d->peek_n ? d->peek[i] : NEED;
}

// Takes the file buffer's bytes into buf and one more, so that the view
// goes on behind them.
void widen(Decoder* d)
{
    for (int k = 0, n = d->peek_n; k < n; k++)
        if (pull(d) == END)
            break;
    pull(d);
    look(d);
}

// Takes n bytes from the front of the view into piece_raw.
void take(Decoder* d, int n)
{
    int k = 0;
    for (; k < n && d->pos < d->len; k++)
        piece_raw[piece.bytes++] = d->buf[d->pos++];
    if (k < n) {
        std::memcpy(piece_raw + piece.bytes, d->peek, static_cast<size_t>(n - k));
        piece.bytes += n - k;
        file_skip(d->stream, n - k);
    }
}

// One character at view place i: its length (0 for NEED, -1 at the end)
// and its code point; a malformed byte is one U+FFFD.
int decode_utf8(Decoder* d, int i, int32_t* cp)
{
    int b = view_at(d, i);
    if (b < 0)
        return b == NEED ? 0 : -1;
    *cp = b;
    d->bad = false;
    if (b < 0x80)
        return 1;
    int lo, hi;
    int n = utf8_lead(b, &lo, &hi);
    *cp = REPLACEMENT;
    d->bad = true;
    if (n == 0)
        return 1;
    int32_t v = b & (0x3F >> (n - 1));
    for (int k = 1; k < n; k++) {
        int c = view_at(d, i + k);
        if (c == NEED)
            return 0;
        if (c < lo || c > hi)
            return 1;
        v = (v << 6) | (c & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    d->bad = false;
    *cp = v;
    return n;
}

int decode_one(Decoder* d, int i, int32_t* cp)
{
    if (d->set.kind == CODE_UTF8)
        return decode_utf8(d, i, cp);
    int b = view_at(d, i);
    if (b < 0)
        return b == NEED ? 0 : -1;
    d->bad = false;
    if (d->set.kind == CODE_7BIT)
        *cp = b & 0x7F;
    else if (b < 0x80)
        *cp = b;
    else if ((*cp = d->set.high[b - 0x80]) < 0)
        d->bad = true;
    if (d->bad)
        *cp = REPLACEMENT;
    return 1;
}

bool category_is_mark(int32_t cp)
{
    utf8proc_category_t c = utf8proc_category(cp);
    return c == UTF8PROC_CATEGORY_MN || c == UTF8PROC_CATEGORY_MC || c == UTF8PROC_CATEGORY_ME;
}

// The combining marks of the basic plane, a bit each, made from utf8proc's
// categories a block of 256 code points at a time, when a code point of
// the block is first asked about. What Unicode says does not change during
// a run or between runs, so no reset clears them.
constexpr int PLANE = 0x10000;
constexpr int MARK_BLOCK = 256;
uint32_t mark_bits[PLANE / 32];
bool mark_block_made[PLANE / MARK_BLOCK];

bool is_mark(int32_t cp)
{
    if (cp < 0x300)
        return false;
    if (cp >= PLANE)
        return category_is_mark(cp);
    int block = cp / MARK_BLOCK;
    if (!mark_block_made[block]) {
        for (int32_t c = block * MARK_BLOCK; c < (block + 1) * MARK_BLOCK; c++)
            if (category_is_mark(c))
                mark_bits[c / 32] |= 1u << (c % 32);
        mark_block_made[block] = true;
    }
    return (mark_bits[cp / 32] >> (cp % 32)) & 1u;
}

// The characters that a plain run may take as they stand: each one read so
// far as a group of its own, below U+10000, that is no mark and is its own
// NFC, with the internal byte it was given (0: none known). Those below
// U+0800 by their two bytes in UTF-8 (as one 16-bit load reads them), so that a plain
// run tests two bytes with one look; what the run kept there is listed to
// be cleared again. The three-byte ones by their first two bytes (the 1024
// that begin one) to a row of 64, which the third byte's low six bits
// index; row 0 stays empty, for the pairs that begin none kept. A
// plain run finds a character here only after the decoder has given it its
// slot, so the slots are given in the order the decoder gives them.
constexpr int TWO_BYTE_END = 0x800;
unsigned char alone_two[0x10000];
uint16_t two_kept[CHAR_SLOTS];
int two_count;
constexpr int THREE_LEADS = 16 * 64;
unsigned char three_row_of[THREE_LEADS];
unsigned char three_rows[CHAR_SLOTS + 1][64];
int three_count;

// The place in alone_two of the two bytes at p: both as one 16-bit load.
inline int pair_key(const unsigned char* p)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint16_t w;
    std::memcpy(&w, p, 2);
    return w;
#else
    return p[0] | (p[1] << 8);
#endif
}

void keep_alone(int32_t cp, int ch)
{
    if (cp < TWO_BYTE_END) {
        const unsigned char bytes[2] = {static_cast<unsigned char>(0xC0 | (cp >> 6)),
                                        static_cast<unsigned char>(0x80 | (cp & 0x3F))};
        int at = pair_key(bytes);
        if (alone_two[at] == 0 && two_count < CHAR_SLOTS) {
            two_kept[two_count++] = static_cast<uint16_t>(at);
            alone_two[at] = static_cast<unsigned char>(ch);
        }
        return;
    }
    int lead = cp >> 6;   // the low four bits of the first byte, the six of the second
    if (three_row_of[lead] == 0) {
        if (three_count == CHAR_SLOTS)
            return;
        three_row_of[lead] = static_cast<unsigned char>(++three_count);
    }
    three_rows[three_row_of[lead]][cp & 0x3F] = static_cast<unsigned char>(ch);
}

// The internal byte of the three-byte character at the front of the n
// bytes at p when it is one kept above; 0 otherwise.
inline int known_three(const unsigned char* p, int n)
{
    if (n < 3 || (p[0] & 0xF0) != 0xE0 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80)
        return 0;
    return three_rows[three_row_of[((p[0] & 0x0F) << 6) | (p[1] & 0x3F)]][p[2] & 0x3F];
}

void clear_alone()
{
    for (int i = 0; i < two_count; i++)
        alone_two[two_kept[i]] = 0;
    two_count = 0;
    std::memset(three_row_of, 0, sizeof three_row_of);
    std::memset(three_rows, 0, sizeof three_rows);
    three_count = 0;
}

// The code point of the valid two- or three-byte UTF-8 sequence at the
// front of the n bytes at p, its length in *len; -1 for any other bytes.
int32_t utf8_pair_or_triple(const unsigned char* p, int n, int* len)
{
    if (n >= 2 && p[0] >= 0xC2 && p[0] <= 0xDF && (p[1] & 0xC0) == 0x80) {
        *len = 2;
        return ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    }
    if (n < 3 || p[0] < 0xE0 || p[0] > 0xEF || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80)
        return -1;
    int32_t cp = ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    *len = 3;
    return cp;
}

// Composes the n characters of a group (NFC) in place; their new count.
int compose(int32_t* chars, int n)
{
    unsigned char text[4 * CLUSTER_MAX];
    int k = 0;
    for (int i = 0; i < n; i++)
        k += utf8_bytes(chars[i], text + k);
    int32_t out[4 * CLUSTER_MAX];
    auto options = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);
    utf8proc_ssize_t m = utf8proc_decompose(text, k, out, 4 * CLUSTER_MAX, options);
    if (m <= 0 || m > 4 * CLUSTER_MAX)
        return n;
    m = utf8proc_normalize_utf32(out, m, options);
    if (m <= 0 || m > n)
        return n;
    std::memcpy(chars, out, static_cast<size_t>(m) * sizeof(int32_t));
    return static_cast<int>(m);
}

// A character alone in NFC, into chars; the count of characters. What one
// character is alone is kept, for the characters that stay one.
int compose_alone(int32_t* chars)
{
    static int32_t seen[COMPOSED_KEPT], as[COMPOSED_KEPT];   // 0: none kept
    int h = static_cast<int>((static_cast<uint32_t>(chars[0]) * 2654435761u) % COMPOSED_KEPT);
    if (seen[h] == chars[0]) {
        chars[0] = as[h];
        return 1;
    }
    int32_t cp = chars[0];
    int n = compose(chars, 1);
    if (n == 1) {
        seen[h] = cp;
        as[h] = chars[0];
    }
    return n;
}

// The group at the front of the view: a character and the marks behind
// it. Returns its length in bytes (0: the view must widen first; -1: the
// end) and leaves its characters, composed, in d->chars.
int decode_group(Decoder* d)
{
    int32_t cp;
    d->alone = false;
    int n = decode_one(d, 0, &cp);
    if (n <= 0)
        return n;
    bool bad = d->bad;
    d->chars[0] = cp;
    d->count = 1;
    if (d->set.kind == CODE_7BIT || cp < 32)
        return n;
    while (d->count < CLUSTER_MAX) {
        int next = view_at(d, n);
        if (next >= 0 && !may_begin_mark(d->set, next))
            break;
        int m = decode_one(d, n, &cp);
        if (m == 0 && !d->ended)
            return 0;
        if (m <= 0 || !is_mark(cp))
            break;
        d->chars[d->count++] = cp;
        n += m;
    }
    int32_t first = d->chars[0];
    if (d->count > 1)
        d->count = compose(d->chars, d->count);
    else if (first >= 0x80)
        d->count = compose_alone(d->chars);
    d->bad = bad;
    d->alone = !bad && d->count == 1 && d->chars[0] == first && first >= 0x80 && first < PLANE &&
               !is_mark(first);
    return n;
}

// A character (or typed byte) value that finds every slot taken: "?", and
// the limit said once a run.
static int past_limit(int32_t value)
{
    piece.note = PIECE_LIMIT;
    if (!limit_told) {
        limit_told = true;
        msg(MSG_TOO_MANY_CHARACTERS, CHAR_SLOTS, static_cast<unsigned>(value));
        note_failure();
    }
    return '?';
}

// The internal byte of character cp: itself below 128, else its slot, or
// "?" (said once a run) when every slot is taken.
int internal_char(int32_t cp)
{
    if (cp < 0x80)
        return cp;
    int b = slot_of_char(cp);
    if (b >= 0)
        return b;
    return past_limit(cp);
}

// Hands out the next character of the group in d->chars.
int hand_out(Decoder* d)
{
    bool first = d->next == 0;
    int32_t cp = d->chars[d->next++];
    if (d->next >= d->count)
        d->next = d->count = 0;
    piece.cp = cp;
    if (piece.note == PIECE_CHAR && d->bad && first)
        piece.note = PIECE_MALFORMED;
    piece.ch = internal_char(cp);
    if (d->alone && piece.note == PIECE_CHAR) {
        keep_alone(cp, piece.ch);
        d->alone = false;
    }
    return piece.ch;
}

// The first byte of a file's step, when it must come through file_getc:
// the buffer is empty, or it begins with a carriage return or the byte 26.
bool first_by_getc(Decoder* d)
{
    if (d->pos < d->len || d->stream == KEYBOARD)
        return false;
    look(d);
    return d->peek_n == 0 || d->peek[0] == '\r' || d->peek[0] == 26;
}

// A step at seven bits, once the first lines are handed out: the byte
// that file_getc gives, folded.
int step_seven_bit(Decoder* d)
{
    int c = file_getc(d->stream);
    if (c < 0) {
        d->ended = true;
        return EOF;
    }
    piece_raw[0] = static_cast<unsigned char>(c);
    piece.bytes = 1;
    piece.cp = fold_fresh_byte(c);
    if (piece.cp == 0) {
        piece.note = PIECE_ZERO;
        return PIECE_NONE;
    }
    if (c >= 0x80)
        piece.note = PIECE_HIGH;
    return piece.ch = piece.cp;
}

// One step over the source's bytes: a group, or a dropped byte.
int step_bytes(Decoder* d)
{
    if (d->set.kind == CODE_7BIT && d->pos == d->len && d->stream != KEYBOARD && !d->ended)
        return step_seven_bit(d);
    if (first_by_getc(d)) {
        if (pull(d) == END)
            return EOF;
        look(d);
    }
    int n;
    while ((n = decode_group(d)) == 0)
        widen(d);
    if (n < 0)
        return EOF;
    unsigned char first = static_cast<unsigned char>(view_at(d, 0));
    take(d, n);
    if (d->set.kind == CODE_7BIT && first >= 0x80)
        piece.note = PIECE_HIGH;
    if (d->chars[0] == 0 && d->count == 1) {
        d->count = 0;
        piece.note = PIECE_ZERO;
        return PIECE_NONE;
    }
    return hand_out(d);
}

// An Emacs name may end in the form of its line ends: utf-8-unix, -dos, -mac.
void drop_line_end_suffix(char* name, int m)
{
    static const char* const suffixes[] = {"-unix", "-dos", "-mac"};
    for (const char* s : suffixes) {
        int k = static_cast<int>(std::strlen(s));
        if (m > k && std::strcmp(name + m - k, s) == 0)
            name[m - k] = 0;
    }
}

// Whether the line at p (n bytes, up to its line feed) is a comment line
// with "coding:" or "coding=" and a name; the name into name.
bool declared_name(const unsigned char* p, int n, char name[CODESET_NAME_SIZE])
{
    if (n < 2 || p[0] != '.' || p[1] != '.')
        return false;
    for (int i = 2; i + 7 <= n; i++) {
        if (std::memcmp(p + i, "coding", 6) != 0 || (p[i + 6] != ':' && p[i + 6] != '='))
            continue;
        int k = i + 7;
        while (k < n && (p[k] == ' ' || p[k] == '\t'))
            k++;
        int m = 0;
        while (k < n && m < CODESET_NAME_SIZE - 1 &&
               (std::isalnum(p[k]) || p[k] == '-' || p[k] == '_' || p[k] == '.'))
            name[m++] = static_cast<char>(p[k++]);
        name[m] = 0;
        drop_line_end_suffix(name, m);
        return m > 0;
    }
    return false;
}

// Looks at the held first lines for the byte-order mark or a declaration.
void read_declaration(Decoder* d)
{
    if (d->len >= 3 && d->buf[0] == 0xEF && d->buf[1] == 0xBB && d->buf[2] == 0xBF) {
        find_codeset("utf-8", false, &d->set);
        return;
    }
    int start = 0;
    for (int line = 0; line < 2 && start < d->len; line++) {
        const unsigned char* nl = static_cast<const unsigned char*>(
            std::memchr(d->buf + start, '\n', static_cast<size_t>(d->len - start)));
        int end = nl != nullptr ? static_cast<int>(nl - d->buf) : d->len;
        char name[CODESET_NAME_SIZE];
        CodeSet set;
        if (declared_name(d->buf + start, end - start, name) && find_codeset(name, true, &set)) {
            d->set = set;
            return;
        }
        start = end + 1;
    }
}

// Takes the file's first two lines (or DECLARATION_HOLD bytes) into buf.
void hold_first_lines(Decoder* d)
{
    d->held = true;
    int lines = 0;
    while (lines < 2 && d->len < DECLARATION_HOLD) {
        int c = pull(d);
        if (c == END)
            break;
        if (c == '\n')
            lines++;
    }
    read_declaration(d);
}

int step(Decoder* d)
{
    piece.raw = piece_raw;
    piece.bytes = 0;
    piece.ch = PIECE_NONE;
    piece.cp = -1;
    piece.note = PIECE_CHAR;
    if (d->count > 0)
        return hand_out(d);
    if (!d->held) {
        hold_first_lines(d);
        if (d->set.kind == CODE_UTF8 && d->len >= 3 && d->buf[0] == 0xEF &&
            d->buf[1] == 0xBB && d->buf[2] == 0xBF) {
            take(d, 3);
            piece.note = PIECE_BOM;
            return PIECE_NONE;
        }
    }
    return step_bytes(d);
}

}  // namespace

bool is_combining_mark(int32_t cp)
{
    return is_mark(cp);
}

const Piece& last_piece = piece;

bool declared_coding(const unsigned char* line, int n, char name[CODESET_NAME_SIZE])
{
    return declared_name(line, n, name);
}

void begin_source(int h, const CodeSet& set)
{
    Decoder* d = find(h);
    if (d == nullptr)
        d = find_free();
    if (d != nullptr)
        start(d, h, set, false);
}

void end_source(int h)
{
    Decoder* d = find(h);
    if (d != nullptr)
        d->used = false;
}

const CodeSet& source_codeset(int h)
{
    Decoder* d = find(h);
    return d != nullptr ? d->set : run_encoding;
}

int plain_run_mode(int h)
{
    Decoder* d = find(h);
    if (d == nullptr || !d->held || d->pos < d->len || d->count > 0)
        return RUN_NONE;
    return d->set.kind == CODE_7BIT ? RUN_SEVEN_BIT : RUN_ASCII;
}

bool utf8_mark_at(const unsigned char* p, int n)
{
    if (n == 0)
        return true;
    if (p[0] < 0xCC)
        return false;
    int len;
    int32_t cp = utf8_pair_or_triple(p, n, &len);
    return cp < 0 || is_mark(cp);
}

// The known two-byte characters in a row at q into b, eight pairs looked
// up at a time with no test between them, the row's end found in the eight
// internal bytes (each known one is 128 or more, an unknown pair 0): a
// word's length costs no branch. Sixteen bytes must be left at q and room
// for eight at b. True when the row ended; false when it meets that bound,
// and the rest is left to the caller.
static inline bool known_twos8(const unsigned char*& q, const unsigned char* end, char*& b,
                               const char* bend)
{
    do {
        uint64_t w = 0;
        for (int j = 0; j < 8; j++)
            w |= uint64_t{alone_two[pair_key(q + 2 * j)]} << (8 * j);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(b, &w, 8);
#else
        for (int j = 0; j < 8; j++)
            b[j] = static_cast<char>(w >> (8 * j));
#endif
        uint64_t unknown = ~w & 0x8080808080808080ull;
        int k = unknown != 0 ? __builtin_ctzll(unknown) / 8 : 8;
        q += 2 * k;
        b += k;
        if (k < 8)
            return true;
    } while (end - q >= 16 && bend - b >= 8);
    return false;
}

// The characters beyond ASCII at q (before end) into b (before bend), and
// an ASCII byte between them, one look each; a row of two-byte ones in a
// loop of its own, each pair found by one 16-bit load. The length of the
// last one taken into last. Stops at a character that is not known, at an
// ASCII byte that ends the run (taking a line feed), at either end, and
// before two ASCII bytes in a row: returns true there, where the blocks
// go on.
static inline bool beyond_ascii(const unsigned char* what, const unsigned char*& q,
                                const unsigned char* end, char*& b, const char* bend, int& last)
{
    for (;;) {
        unsigned c = *q;
        if (c < 0x80) {
            if (what[c] != RUN_ON) {
                if (what[c] == RUN_STOP_BEHIND) {
                    *b++ = static_cast<char>(c);
                    q++;
                    last = 1;
                }
                return false;
            }
            *b++ = static_cast<char>(c);
            q++;
            last = 1;
            if (q == end || b == bend)
                return false;
            if (*q < 0x80)
                return true;
            continue;
        } else if (c < 0xE0) {
            const unsigned char* from = q;
            // A lone one (an accented letter in a word) takes the loop.
            if (end - q < 16 || bend - b < 8 || q[2] < 0x80 || !known_twos8(q, end, b, bend)) {
                const unsigned char* upto = end - 1;   // a pair begins before upto
                if (bend - b < (upto - q + 1) / 2)
                    upto = q + 2 * (bend - b);
                for (int ch; q < upto && (ch = alone_two[pair_key(q)]) != 0; q += 2)
                    *b++ = static_cast<char>(ch);
            }
            if (q == from)
                return false;
            last = 2;
        } else {
            int ch = known_three(q, static_cast<int>(end - q));
            if (ch == 0)
                return false;
            *b++ = static_cast<char>(ch);
            q += 3;
            last = 3;
        }
        if (q == end || b == bend)
            return false;
    }
}

#if defined(__SSE2__)
// The internal byte of a known character at q that plain ASCII follows
// (so that no mark can), its length into *n; 0 for any other. Only the
// blocks of ascii_part take it.
static inline int lone_known(const unsigned char* what, const unsigned char* q,
                             const unsigned char* end, int* n)
{
    if (end - q < 4)
        return 0;
    *n = q[0] < 0xE0 ? 2 : 3;
    if (what[q[*n]] != RUN_ON)
        return 0;
    return *n == 2 ? alone_two[pair_key(q)] : known_three(q, 3);
}
#endif

// The plain ASCII bytes at q (before end) into b (before bend): 16 at a
// time while 16 are left on both sides, each block stored whole, then byte
// by byte; up to the first byte that goes beyond ASCII or ends the run. A
// known character that plain ASCII follows (an accented letter, a quote)
// is taken on the way: the ASCII behind it is always taken too.
static inline void ascii_part(const RunScan& scan, const unsigned char*& q,
                              const unsigned char* end, char*& b, const char* bend)
{
#if defined(__SSE2__)
    const __m128i eof = _mm_set1_epi8(FILE_END_BYTE);
    while (end - q >= 16 && bend - b >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b), v);
        // The bytes beyond ASCII stop it as they stand, so ASCII needs no fold.
        unsigned stops = mask16(_mm_or_si128(in_set16(scan.stops, v), _mm_cmpeq_epi8(v, eof)));
        stops |= mask16(v);
        if (stops == 0) {
            q += 16;
            b += 16;
            continue;
        }
        q += __builtin_ctz(stops);
        b += __builtin_ctz(stops);
        int n, ch;
        if (*q < 0x80 || (ch = lone_known(scan.what, q, end, &n)) == 0)
            return;
        *b++ = static_cast<char>(ch);
        q += n;
    }
#endif
    while (q < end && b < bend && scan.what[*q] == RUN_ON)
        *b++ = static_cast<char>(*q++);
}

int utf8_plain_run(const RunScan& scan, const unsigned char* p, int all, char* buf, int max,
                   int* taken)
{
    const unsigned char *q = p, *end = p + all;
    char *b = buf, *bend = buf + max;
    int last = 1;
    for (;;) {
        const unsigned char* from = q;
        ascii_part(scan, q, end, b, bend);
        last = q > from ? 1 : last;
        if (q == end || b == bend)
            break;
        if (*q < 0x80) {   // a byte that ends the run: a line feed is taken
            if (scan.what[*q] == RUN_STOP_BEHIND) {
                *b++ = static_cast<char>(*q++);
                last = 1;
            }
            break;
        }
        if (!beyond_ascii(scan.what, q, end, b, bend, last))
            break;
    }
    // Each one taken but the last is followed by one known to be no mark.
    if (b > buf && b[-1] != '\n' && utf8_mark_at(q, static_cast<int>(end - q))) {
        b--;
        q -= last;
    }
    *taken = static_cast<int>(q - p);
    return static_cast<int>(b - buf);
}

int decode_step(int h)
{
    Decoder* d = find(h);
    if (d == nullptr) {
        begin_source(h, run_encoding);
        d = find(h);
        if (d == nullptr)
            return EOF;
    }
    return step(d);
}

int typed_raw(int b)
{
    if (b < 0x80)
        return b;
    int s = slot_of_raw(b);
    if (s >= 0)
        return s;
    return past_limit(b);
}

int typed_char(int (*get)())
{
    typed_get = get;
    Decoder* d = find(KEYBOARD);
    if (d == nullptr) {
        d = find_free();
        if (d == nullptr)
            return EOF;
        CodeSet utf8;
        find_codeset("utf-8", false, &utf8);
        start(d, KEYBOARD, utf8, true);
    }
    int c;
    while ((c = step(d)) == PIECE_NONE)
        ;
    if (c == EOF)
        d->ended = false;   // a terminal may be read again
    return c;
}

void reset_decoders()
{
    for (Decoder& d : decoders)
        d.used = false;
    limit_told = false;
    clear_alone();
}
