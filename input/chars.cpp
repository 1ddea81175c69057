// The character source: push-back buffer, typed lines and file bytes, and the endless-expansion guard.
//
// next_char hands out pushed-back entries first, then typed characters while
// keyboard input is active (and no included file is open), else bytes of the
// given stream. Once the end of input is met, its mark stays on top of the
// push-back buffer until the buffer is emptied (pushback_count = 0).
#include "input/input.h"

#include <cstdio>

#include "base/messages.h"
#include "base/wrap.h"
#include "input/where.h"
#include "platform/platform.h"
#include "text/decode.h"
#include "text/encoding.h"
#include "text/scan.h"

static int16_t pushback_n;
static int slots_in_use = PUSHBACK_SLOTS;
static unsigned char letter;
const int16_t& pushback_count = pushback_n;
const int& pushback_slots = slots_in_use;
const unsigned char& keyboard_letter = letter;

void clear_pushback()
{
    pushback_n = 0;
}

void set_pushback_slots(int slots)
{
    slots_in_use = slots;
}

void set_keyboard_letter(unsigned char c)
{
    letter = c;
}

static FreshTap fresh_tap = nullptr;
static WhereTap where_step = nullptr;
const WhereTap& where_tap = where_step;

void set_where_taps(FreshTap fresh, WhereTap where)
{
    fresh_tap = fresh;
    where_step = where;
}

static int pushback[PUSHBACK_MAX];

// The keyboard line: the latest piece typed, its newline (when the typed
// line ended in it) and a zero byte; kb_pos is the read position.
static unsigned char kb_line[KEYBOARD_LINE_SIZE];
static int kb_pos;
// A typed line longer than one piece goes on in the next piece, which starts
// with kb_carry (the character read past the full piece), without a prompt.
static bool kb_more;
static int kb_carry;

static int32_t expansion_count;
static bool lost_char = false;

bool lost_char_read()
{
    return lost_char;
}

void clear_lost_char()
{
    lost_char = false;
}

void push_back(int c)
{
    pushback_n = w16(pushback_n + 1);
    if (pushback_n >= slots_in_use) {
        msg(MSG_PUSHBACK_FULL);
        plat_exit(1);
    }
    pushback[pushback_n] = c;
}

void push_back_string(const char* s)
{
    int n = 0;
    while (s[n] != 0)
        n++;
    push_back_bytes(s, n);
}

void push_back_bytes(const char* s, int n)
{
    if (pushback_n + n >= slots_in_use) {   // push_back stops at the slot that overflows
        for (int i = n - 1; i >= 0; i--)
            push_back(static_cast<unsigned char>(s[i]));
        return;
    }
    int* top = pushback + pushback_n;
    for (int i = 0; i < n; i++)
        top[n - i] = static_cast<unsigned char>(s[i]);
    pushback_n = static_cast<int16_t>(pushback_n + n);
}

int next_pushed_chars(char* buf, int max, int stop)
{
    int k = 0;
    while (k < max && pushback_n > 0) {
        int c = pushback[pushback_n];
        if (c == EOF || c == '\r' || c == stop)
            break;
        buf[k++] = static_cast<char>(c);
        pushback_n = static_cast<int16_t>(pushback_n - 1);
        if (c == '\n')
            break;
    }
    return k;
}

void count_expansion(const char* name)
{
    if (where_step)
        where_step(WHERE_EXPANSION, name);
    expansion_count++;
    if (expansion_count >= EXPANSION_LIMIT) {
        msg(MSG_ENDLESS_EXPANSION, name);
        plat_exit(1);
    }
}

void clear_keyboard_line()
{
    kb_line[0] = 0;
    kb_pos = 0;
    kb_more = false;
    kb_carry = 0;
}

void clear_expansion_count()
{
    expansion_count = 0;
}

// The next typed character: UTF-8 decoded when the run reads characters,
// else the byte, one above 127 standing for itself.
static int typed_next()
{
    if (run_encoding.kind != CODE_7BIT)
        return typed_char(stdin_getc);
    return typed_raw(stdin_getc());
}

// Reads the next piece of a typed line into kb_line: at most KEYBOARD_PIECE
// characters, zero bytes dropped. Returns false when nothing at all could be
// read because the standard input is at its end.
static bool read_piece()
{
    int n = 0;
    bool got = false;
    if (kb_more) {
        kb_line[n++] = static_cast<unsigned char>(kb_carry);
        got = true;
    }
    kb_more = false;
    for (;;) {
        int c = typed_next();
        if (c == EOF)
            break;
        got = true;
        if (c == '\n')
            break;
        if (c == 0)
            continue;
        if (n == KEYBOARD_PIECE) {
            kb_more = true;
            kb_carry = c;
            break;
        }
        kb_line[n++] = static_cast<unsigned char>(c);
    }
    if (!kb_more)
        kb_line[n++] = '\n';
    kb_line[n] = 0;
    kb_pos = 0;
    return got;
}

int keyboard_char()
{
    if (kb_line[kb_pos] == 0) {
        if (!kb_more)
            msg(MSG_PROMPT_LETTER, letter);
        if (!read_piece()) {
            clear_keyboard_line();
            return EOF;
        }
    }
    return kb_line[kb_pos++];
}

// The next character of a source file, as its decoder reads it: the bytes
// that are dropped are passed over, each piece's bytes go to the tap.
static int file_char(int stream)
{
    int c;
    do {
        c = decode_step(stream);
        if (last_piece.note == PIECE_LIMIT)
            lost_char = true;
        if (fresh_tap)
            fresh_tap(stream, last_piece.raw, last_piece.bytes);
    } while (c == PIECE_NONE);
    return c;
}

// A character that is not in the push-back buffer: typed or from the file.
static int fresh_char(int stream)
{
    int c;
    bool typed = letter != 0 && fstack_depth == 0;
    if (typed)
        c = keyboard_char();
    else
        c = stream >= 0 ? file_char(stream) : EOF;
    if (c == EOF) {
        pushback_n = 1;
        pushback[1] = EOF;
        return EOF;
    }
    expansion_count = 0;
    return c;
}

// The plain run at bytes (all of them looked at), at most max characters
// into buf: ASCII runs and, when pairs, the characters beyond ASCII between
// them that a UTF-8 source's decoder would hand out alone (utf8_plain_run).
// The bytes taken into *taken; returns the characters. The last one is left
// to next_char when it is ASCII and what follows it may begin a combining
// mark (or the file's buffer ends there): the marks are composed with it.
static int plain_run(const unsigned char* bytes, int all, char* buf, int max, int stop,
                     const CodeSet& set, bool pairs, int* taken)
{
    const RunScan scan = run_scan(stop, true);
    if (pairs)
        return utf8_plain_run(scan, bytes, all, buf, max, taken);
    int in = scan_run(scan, bytes, buf, all < max ? all : max);
    bool mark = set.kind == CODE_UTF8 ? utf8_mark_at(bytes + in, all - in)
                                      : in == all || may_begin_mark(set, bytes[in]);
    if (in > 0 && buf[in - 1] != '\n' && mark)
        in--;
    *taken = in;
    return in;
}

// kelvo-check's tap wants each character beyond ASCII as its own piece, so
// a run takes two-byte characters only while no tap is set.
int next_plain_chars(int stream, char* buf, int max, int stop)
{
    if (pushback_n > 0 || (letter != 0 && fstack_depth == 0) || stream < 0)
        return 0;
    int mode = plain_run_mode(stream);
    if (mode == RUN_NONE)
        return 0;
    const unsigned char* bytes;
    int all = file_peek(stream, &bytes);
    int k, taken;
    if (mode == RUN_ASCII) {
        const CodeSet& set = source_codeset(stream);
        k = plain_run(bytes, all, buf, max, stop, set, set.kind == CODE_UTF8 && !fresh_tap, &taken);
    } else {
        k = taken = fresh_run(bytes, buf, all > max ? max : all, stop, false);
    }
    if (fresh_tap && taken > 0)
        fresh_tap(stream, bytes, taken);
    file_skip(stream, taken);
    if (k > 0)
        expansion_count = 0;
    return k;
}

// One character as the source holds it: pushed back first, else fresh.
static int take_char(int stream)
{
    if (pushback_n == 0)
        return fresh_char(stream);
    int c = pushback[pushback_n];
    if (c != EOF)
        pushback_n = w16(pushback_n - 1);
    return c;
}

// A carriage return followed by a line feed reads as the line feed. A run of
// carriage returns is walked in a loop: when a line feed ends it, the whole
// run reads as that line feed; otherwise the first carriage return is handed
// out, and the byte behind the run (unless it is the end) and the rest of the
// run's carriage returns go back into the push-back buffer.
int next_char(int stream)
{
    int c = take_char(stream);
    if (c != '\r')
        return c;
    long returns = 1;
    int d;
    while ((d = take_char(stream)) == '\r')
        returns++;
    if (d == '\n')
        return '\n';
    if (d != EOF)   // the end-of-input mark is on top already
        push_back(d);
    for (long i = 1; i < returns; i++)
        push_back('\r');
    return c;
}

// A file included by the last line of its including file, a line that
// ended with the input, would find that input's end-of-input mark waiting
// and be closed unread. Opening the included file takes the mark away; the
// including file answers with its end again once the included one is done.
void drop_end_mark()
{
    if (pushback_n < 1 || pushback[1] != EOF)
        return;
    for (int i = 1; i < pushback_n; i++)
        pushback[i] = pushback[i + 1];
    pushback_n = w16(pushback_n - 1);
}
