// The reading loop, command recognition, the argument reader and dispatch.
#include "commands/commands.h"

#include "base/letter_case.h"
#include "base/messages.h"
#include "base/wrap.h"
#include "definitions/definitions.h"
#include "format/format.h"
#include "input/input.h"
#include "input/words.h"
#include "platform/platform.h"

static char linebuf[LINE_SIZE];

void main_loop()
{
    // Characters pushed back before this call would otherwise be read ahead of the first source
    // line.
    clear_pushback();
    for (;;) {
        if (get_line(linebuf, infile) == nullptr) {
            // The end of one input ends the loop only when no file waits on the stack; otherwise
            // reading goes on in the file that waits.
            if (fstack_depth == 0)
                return;
            pop_file();
            continue;
        }
        if (linebuf[0] == '.') {
            // Macros are looked up first, so one named like a built-in command takes its place.
            pos_t body = find_macro(linebuf);
            if (body != NULLPOS)
                expand_macro(body, linebuf);
            else
                dispatch_command(linebuf);
        } else {
            process_text_line(linebuf);
        }
    }
}

int recognise_command(const char* line)
{
    int a = to_upper(static_cast<unsigned char>(line[1]));
    // A line of a lone period ends at line[1], so line[2] is not read then.
    int b = a == 0 ? 0 : to_upper(static_cast<unsigned char>(line[2]));
    if (a == '.')
        return CMD_IG;
    return find_command(a, b);
}

void dispatch_command(char* line)
{
    int cmd = recognise_command(line);
    // CMD_NONE is -1 and must not reach the table as an index.
    if (cmd == CMD_NONE) {
        msg(MSG_UNKNOWN_COMMAND, line);
        return;
    }
    int sign;
    int16_t value = get_arg(line, &sign);
    const CommandRow& row = command_table[cmd];
    if (row.breaks)
        break_line();
    row.handler(line, value, sign);
}
