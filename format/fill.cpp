// Filling: text lines cut into words, packed into the pending line and justified.
#include <cstring>

#include "driver/driver.h"
#include "format/format.h"

PendingLine pending;
int16_t spread_direction = 0;

// Room for text on the next output line.
static int16_t text_room()
{
    int16_t room = w16(static_cast<long>(right_margin.s[0]) - next_indent);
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

static bool is_blank_or_tab(int c) { return c == ' ' || c == '\t'; }

void take_leading_blanks(char* line)
{
    break_line();
    int16_t n = 0;
    int16_t ts = TS.s[0] > 0 ? TS.s[0] : 1;
    int i = 0;
    for (; is_blank_or_tab(line[i]); i++) {
        if (line[i] == ' ') {
            n = w16(n + 1);
            continue;
        }
        int16_t stop = w16((static_cast<long>(n / ts) + 1) * ts);
        n = stop < right_margin.s[0] ? stop : right_margin.s[0];
    }
    if (line[i] != '\n') next_indent = w16(static_cast<long>(next_indent) + n);
    std::memmove(line, line + i, std::strlen(line + i) + 1);
}

void process_text_line(char* line)
{
    if (line[0] == ' ' || line[0] == '\t' || line[0] == '\n') take_leading_blanks(line);
    if (centre_count > 0) {
        center_line(line);
        put_line(line);
        centre_count = w16(centre_count - 1);
        return;
    }
    if (line[0] == '\n') {
        space_lines(line_spacing.s[0]);
        return;
    }
    if (fill_mode.s[0] == 0) {
        put_line(line);
        return;
    }
    char word[LINE_SIZE];
    while (next_word(line, word) == 1) add_word(word);
}

// True when the word and its blanks would take the text past its capacity.
static bool bytes_full(size_t len, int16_t blanks)
{
    return static_cast<size_t>(pending.bytes) + len + static_cast<size_t>(blanks) > LINE_BUDGET;
}

// Stores the word and as many of its blanks as fit into the pending text.
static void append_word(const char* word, size_t len, int16_t blanks)
{
    size_t at = static_cast<size_t>(pending.bytes);
    size_t keep = len;
    if (at + keep > LINE_BUDGET) keep = LINE_BUDGET - at;
    std::memcpy(pending.text + at, word, keep);
    at += keep;
    for (int16_t b = 0; b < blanks && at < LINE_BUDGET; b++) pending.text[at++] = ' ';
    pending.text[at] = 0;
    pending.bytes = static_cast<int16_t>(at);
}

void add_word(const char* word)
{
    int16_t w = STRLN3(word, 1, 1);
    int16_t blanks = w16(1 + sentence_end);
    int16_t needed = w16(static_cast<long>(w) + blanks);
    int16_t room = text_room();
    size_t len = std::strlen(word);
    if (bytes_full(len, blanks) || w16(static_cast<long>(pending.width) + needed) > room) {
        int16_t extra = extra_blanks(room);
        if (justify_flag != 0) spread_line(pending.text, extra, pending.words);
        break_line();
    }
    pending.width = w16(static_cast<long>(pending.width) + needed);
    append_word(word, len, blanks);
    pending.words = w16(pending.words + 1);
    if (word_top < pending.top) pending.top = word_top;
}

// The blanks that one gap receives, by the present direction.
static int16_t gap_share(int16_t extra, int16_t gaps)
{
    if (gaps < 1) gaps = 1;
    if (spread_direction == 1) return static_cast<int16_t>(extra / gaps);
    return static_cast<int16_t>((extra - 1) / gaps + 1);
}

void spread_line(char* text, int16_t extra, int16_t words)
{
    if (extra <= 0 || words <= 1) return;
    spread_direction = spread_direction == 0 ? 1 : 0;
    int16_t gaps = w16(words - 1);
    trim_trailing(text);
    int i = static_cast<int>(std::strlen(text)) - 1;
    if (i < 0) return;
    if (i + extra > LINE_BUDGET - 1) extra = static_cast<int16_t>(LINE_BUDGET - 1 - i);
    int j = i + extra;
    text[j + 1] = 0;
    while (j > i) {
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
}

void break_line()
{
    if (pending.bytes != 0) put_line(pending.text);
    pending.text[0] = 0;
    pending.bytes = 0;
    pending.width = 0;
    pending.words = 0;
    pending.top = 0;
}

void justify_and_break()
{
    if (fill_mode.s[0] == 0) return;
    int16_t extra = extra_blanks(text_room());
    spread_line(pending.text, extra, pending.words);
    break_line();
}

void init_filler()
{
    pending.text[0] = 0;
    pending.bytes = 0;
    pending.width = 0;
    pending.words = 0;
    pending.top = 0;
    spread_direction = 0;
    sentence_end = 0;
}
