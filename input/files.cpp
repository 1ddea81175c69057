// The source-file stack: .SO reads a file in place of its line, and the end of
// an included file goes back to the file that named it.
#include "input/input.h"

#include <cstring>

#include "commands/commands.h"
#include "definitions/definitions.h"
#include "driver/driver.h"
#include "format/format.h"
#include "platform/platform.h"

int infile = -1;
int16_t fstack_depth;

// The streams that wait for an included file to end; the bottom one is the
// file named on the command line.
static int FSTACK[FSTACK_DEPTH];
// The name of each included file being read, by its depth (1 and on).
static char include_names[FSTACK_DEPTH + 1][LINE_SIZE];

void report_read_error(int h, const char* name)
{
    int error = file_read_error(h);
    if (error == 0)
        return;
    msg("Read error on <%s>: %s\n", name, std::strerror(error));
    note_failure();
}

void upcase(char* s)
{
    for (; *s != 0; s++)
        if (*s >= 'a' && *s <= 'z')
            *s = static_cast<char>(*s - 'a' + 'A');
}

void pop_file()
{
    if (fstack_depth > 0) {
        if (infile >= 0) {
            report_read_error(infile, include_names[fstack_depth]);
            file_close(infile);
        }
        fstack_depth = w16(fstack_depth - 1);
        infile = FSTACK[fstack_depth];
    }
    pushback_count = 0;
}

void source_file()
{
    char name[LINE_SIZE];
    next_word(linebuf, name);   // the command word
    if (next_word(linebuf, name) == 0) {
        msg(".SO has no name\n");
        return;
    }
    upcase(name);
    pos_t d = find_name(name, diversion_list);
    if (d != NULLPOS)
        close_diversion(d);
    if (fstack_depth >= FSTACK_DEPTH) {
        msg("FSTACK overflow\n");
        plat_exit(1);
    }
    FSTACK[fstack_depth] = infile;
    fstack_depth = w16(fstack_depth + 1);
    infile = file_open_read(name);
    std::strcpy(include_names[fstack_depth], name);
    if (infile < 0) {
        msg("Can't open <%s>\n", name);
        note_failure();
        pop_file();
        return;
    }
    drop_end_mark();
}

void init_input()
{
    fstack_depth = 0;
    keyboard_letter = 0;
    clear_keyboard_line();
}

void program_reset_input()
{
    pushback_count = 0;
    clear_expansion_count();
    clear_keyboard_line();
    keyboard_letter = 0;
    fstack_depth = 0;
    infile = -1;
    for (int i = 0; i < FSTACK_DEPTH; i++)
        FSTACK[i] = -1;
}
