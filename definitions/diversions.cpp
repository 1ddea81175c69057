// Diversions (.DI ... .ED): source lines written to files, with their counts.
//
// The stream field of a diversion entry holds an index into a table of
// stream slots (NULLPOS while the file is closed). A slot whose close failed
// is dead: it keeps its place, nothing more is written to it, and each later
// close reports the failure again.
#include "definitions/definitions.h"

#include <cstring>

#include "base/letter_case.h"
#include "base/messages.h"
#include "base/output.h"
#include "input/input.h"
#include "input/names_tap.h"
#include "input/seam.h"
#include "input/words.h"
#include "platform/platform.h"
#include "platform/safety.h"
#include "text/charmap.h"
#include "text/encoding.h"

// Offsets of the fields of a diversion's value record.
enum { DIV_NAME = 0, DIV_CHARS = 2, DIV_LINES = 4, DIV_STREAM = 6, DIV_SIZE = 8 };

struct StreamSlot {
    bool used;    // holds an open stream, or is dead
    bool dead;    // its close failed: never reused, nothing written
    int handle;   // the platform stream while used and not dead
    bool chars;   // characters beyond ASCII were written to it, in UTF-8
};
static StreamSlot slots[DIVERSION_SLOTS];

static const char junk_name[] = "JUNK.$$$";

void reset_diversion_slots()
{
    for (int i = 0; i < DIVERSION_SLOTS; i++) {
        slots[i].used = false;
        slots[i].dead = false;
        slots[i].handle = -1;
        slots[i].chars = false;
    }
}

// Opens name for writing in a free slot; returns the slot or NULLPOS. A
// file that is being read is not emptied under its reader: a new file is
// written beside it and takes its name when the diversion is closed.
static pos_t open_slot(const char* name)
{
    char outside[OUTSIDE_NAME_SIZE];
    clear_refusal();
    if (!outside_text(name, outside, sizeof outside))
        return NULLPOS;
    for (int i = 0; i < DIVERSION_SLOTS; i++) {
        if (slots[i].used)
            continue;
        int h = file_is_being_read(outside) ? file_open_write_beside(outside)
                                            : file_open_write(outside);
        if (h == -1)
            return NULLPOS;
        slots[i].used = true;
        slots[i].handle = h;
        slots[i].chars = false;
        return static_cast<pos_t>(i);
    }
    return NULLPOS;
}

// Makes a new diversion entry for name and returns its value record.
static pos_t new_diversion(const char* name)
{
    pos_t entry = trtbl_free;
    pool_put_pos(entry, diversion_list);
    const char* src = name;
    char* dst = pool_str(static_cast<pos_t>(entry + 2));
    copy_field(&src, &dst, 0);
    pos_t value = static_cast<pos_t>(reinterpret_cast<unsigned char*>(dst) - TRTBL);
    pool_check(value);
    pool_put_pos(static_cast<pos_t>(value + DIV_NAME), static_cast<pos_t>(entry + 2));
    pool_put16(static_cast<pos_t>(value + DIV_CHARS), 0);
    pool_put16(static_cast<pos_t>(value + DIV_LINES), 0);
    pool_put_pos(static_cast<pos_t>(value + DIV_STREAM), NULLPOS);
    set_list_head(DIVERSION_LIST, entry);
    pool_set_free(static_cast<pos_t>(value + DIV_SIZE));
    return value;
}

// The first word behind the command word, or the default name with its notice.
static void diversion_name(const char* line, char name[LINE_SIZE])
{
    take_name(skip_command_word(line), name);
    if (name[0] == 0) {
        std::strcpy(name, junk_name);
        msg(MSG_DIVERSION_NO_NAME, name);
    }
}

// Ends the run when name is the file that the output file or the printer
// writes: two writers on one file would mix or lose the lines.
static void refuse_destination(const char* name)
{
    bool output = output_file_is(name);
    if (output || printer_file_is(name)) {
        msg(output ? MSG_DIVERSION_IS_OUTPUT : MSG_DIVERSION_IS_PRINTER, name);
        plat_exit(1);
    }
}

// Ends the run: the file of the diversion name could not be opened; the
// message says why when the safety rules refused it (fmt otherwise).
[[noreturn]] static void not_opened(const char* fmt, const char* name)
{
    Refusal why = last_refusal();
    if (why == REFUSED_OUTSIDE)
        msg(fmt == MSG_CANNOT_REWRITE ? MSG_REWRITE_OUTSIDE : MSG_DIVERSION_OUTSIDE, name);
    else if (why == REFUSED_HELD_FULL)
        msg(MSG_HELD_FULL, name, HELD_FILES);
    else
        msg(fmt, name);
    plat_exit(1);
}

// Finds or makes the diversion and leaves its file open; returns its value record.
static pos_t open_diversion(const char* name)
{
    pos_t value = find_name(name, diversion_list);
    if (value != NULLPOS && pool_get_pos(static_cast<pos_t>(value + DIV_STREAM)) != NULLPOS)
        return value;
    refuse_destination(name);
    if (value != NULLPOS) {
        pos_t slot = open_slot(name);
        if (slot == NULLPOS)
            not_opened(MSG_CANNOT_REWRITE, name);
        msg(MSG_REWRITTEN, name);
        pool_put_pos(static_cast<pos_t>(value + DIV_STREAM), slot);
        return value;
    }
    value = new_diversion(name);
    pos_t slot = open_slot(name);
    if (slot == NULLPOS)
        not_opened(MSG_CANNOT_CREATE_DIVERSION, name);
    pool_put_pos(static_cast<pos_t>(value + DIV_STREAM), slot);
    return value;
}

// Writes one byte of a diverted line: a character beyond ASCII in UTF-8.
static void write_diverted_byte(StreamSlot& slot, unsigned char b)
{
    if (b < 128 || !slots_in_use()) {
        file_putc(slot.handle, b);
        return;
    }
    unsigned char bytes[4];
    int n = outside_bytes(b, bytes);
    for (int i = 0; i < n; i++)
        file_putc(slot.handle, bytes[i]);
    if (char_of_slot(b) >= 0)
        slot.chars = true;
}

// Writes one line to the diversion (unless its stream is dead) and counts it.
static void write_diverted(pos_t value, const char* line)
{
    StreamSlot& slot = slots[pool_get_pos(static_cast<pos_t>(value + DIV_STREAM))];
    long len = static_cast<long>(std::strlen(line));
    charge_diverted(len + 2);
    if (!slot.dead) {
        for (long i = 0; i < len; i++)
            write_diverted_byte(slot, static_cast<unsigned char>(line[i]));
    }
    pos_t lines = static_cast<pos_t>(value + DIV_LINES);
    pos_t chars = static_cast<pos_t>(value + DIV_CHARS);
    pool_put16(lines, w16(pool_get16(lines) + 1L));
    pool_put16(chars, w16(pool_get16(chars) + len + 1));
}

void divert(char* line)
{
    char name[LINE_SIZE];
    diversion_name(line, name);
    upcase(name);
    pos_t value = open_diversion(name);
    tell_name(NAME_OPENS, NAMED_DIVERSION, name);
    while (get_line(line, infile) != nullptr) {
        if (line[0] == '.' && is_command(line, "ED")) {
            tell_name(NAME_CLOSES, NAMED_DIVERSION, name, nullptr, 1);
            return;
        }
        pos_t body = line[0] == '.' ? find_macro(line) : NULLPOS;
        if (body != NULLPOS) {
            expand_macro(body, line);
        } else {
            tell_name(NAME_BODY_LINE, NAMED_DIVERSION, name, line);
            write_diverted(value, line);
        }
    }
    tell_name(NAME_CLOSES, NAMED_DIVERSION, name, nullptr, 0);
}

// Remembers that the diversion file name (as the run has it) holds UTF-8.
static void note_written_name(const char* name)
{
    char outside[OUTSIDE_NAME_SIZE];
    if (outside_text(name, outside, sizeof outside))
        note_written_in_utf8(outside);
}

int close_diversion(pos_t value)
{
    pos_t stream = pool_get_pos(static_cast<pos_t>(value + DIV_STREAM));
    if (stream == NULLPOS)
        return 0;
    const char* name = pool_str(pool_get_pos(static_cast<pos_t>(value + DIV_NAME)));
    if (!quiet_messages)
        msg(MSG_CLOSING, name);
    StreamSlot& slot = slots[stream];
    bool ok = false;
    if (!slot.dead) {
        ok = file_putc(slot.handle, 26);
        ok = file_close(slot.handle) && ok;
        slot.handle = -1;
    }
    if (!ok) {
        if (quiet_messages)
            msg(MSG_CLOSING, name);
        msg(MSG_BAD_CLOSE);
        slot.dead = true;
        note_failure();
    } else {
        if (!quiet_messages)
            msg(MSG_CLOSED_OK);
        if (slot.chars)
            note_written_name(pool_str(pool_get_pos(static_cast<pos_t>(value + DIV_NAME))));
        slot.used = false;
        pool_put_pos(static_cast<pos_t>(value + DIV_STREAM), NULLPOS);
    }
    return 1;
}

void close_all_diversions()
{
    for (pos_t e = diversion_list; e != NULLPOS; e = pool_get_pos(e)) {
        const char* name = pool_str(static_cast<pos_t>(e + 2));
        pos_t value = static_cast<pos_t>(e + 2 + std::strlen(name) + 1);
        if (pool_get_pos(static_cast<pos_t>(value + DIV_STREAM)) != NULLPOS)
            close_diversion(value);
    }
}

void close_diversion_named(const char* name)
{
    pos_t value = find_name(name, diversion_list);
    if (value != NULLPOS)
        close_diversion(value);
}
