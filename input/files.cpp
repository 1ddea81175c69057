// The source-file stack: .SO reads a file in place of its line, and the end of
// an included file goes back to the file that named it.
#include "input/input.h"

#include "base/messages.h"
#include "base/output.h"
#include "base/text.h"
#include "input/seam.h"
#include "input/words.h"
#include "platform/platform.h"

int infile = -1;
int16_t fstack_depth;

// The streams that wait for an included file to end; the bottom one is the
// file named on the command line.
static int FSTACK[FSTACK_DEPTH];

void pop_file()
{
    if (fstack_depth > 0) {
        if (infile >= 0)
            file_close(infile);
        fstack_depth = w16(fstack_depth - 1);
        infile = FSTACK[fstack_depth];
    }
    pushback_count = 0;
}

void source_file(char* line)
{
    char name[LINE_SIZE];
    next_word(line, name);   // the command word
    if (next_word(line, name) == 0) {
        msg(MSG_SO_NO_NAME);
        return;
    }
    upcase(name);
    close_diversion_named(name);
    if (fstack_depth >= FSTACK_DEPTH) {
        msg(MSG_FSTACK_OVERFLOW);
        plat_exit(1);
    }
    FSTACK[fstack_depth] = infile;
    fstack_depth = w16(fstack_depth + 1);
    infile = file_open_read(name);
    if (infile < 0) {
        msg(MSG_CANNOT_OPEN_INCLUDED, name);
        note_failure();
        pop_file();
        return;
    }
    drop_end_mark();
}

void reset_input()
{
    pushback_count = 0;
    clear_expansion_count();
    clear_keyboard_line();
    keyboard_letter = 0;
    fstack_depth = 0;
    infile = -1;
    for (int i = 0; i < FSTACK_DEPTH; i++)
        FSTACK[i] = -1;
    reset_words();
}
