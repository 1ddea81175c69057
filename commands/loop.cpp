// The reading loop, command recognition, the argument reader and dispatch.
#include "commands/commands.h"

#include "definitions/definitions.h"
#include "driver/base.h"
#include "format/format.h"
#include "input/input.h"
#include "platform/platform.h"

char linebuf[LINE_SIZE];

static bool is_blank_or_newline(int c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

static int to_upper(int c)
{
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

void main_loop()
{
    pushback_count = 0;
    for (;;) {
        if (get_line(linebuf, infile) == nullptr) {
            if (fstack_depth == 0)
                return;
            pop_file();
            continue;
        }
        if (linebuf[0] == '.') {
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
    int b = a == 0 ? 0 : to_upper(static_cast<unsigned char>(line[2]));
    if (a == '.')
        return CMD_IG;
    for (int i = 0; i < CMD_COUNT; i++)
        if (command_table[i].name[0] == a && command_table[i].name[1] == b)
            return i;
    return CMD_NONE;
}

void skip_blanks(char* text)
{
    int i = 0;
    while (is_blank_or_newline(static_cast<unsigned char>(text[i])))
        i++;
    if (i == 0)
        return;
    int j = 0;
    do
        text[j] = text[j + i];
    while (text[j++] != 0);
}

int16_t parse_number(const char* text)
{
    const char* p = text;
    while (is_blank_or_newline(static_cast<unsigned char>(*p)))
        p++;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        p++;
    int16_t value = 0;
    for (; *p >= '0' && *p <= '9'; p++)
        value = w16(static_cast<long>(value) * 10 + (*p - '0'));
    return negative ? w16(-static_cast<long>(value)) : value;
}

int16_t get_arg(const char* text, int* sign)
{
    char copy[ARGCOPY_SIZE];
    int n = 0;
    for (; n < ARGCOPY_SIZE - 1 && text[n] != 0; n++)
        copy[n] = text[n];
    copy[n] = 0;
    char* p = copy;
    if (*p != 0)
        p++;
    while (*p != 0 && !is_blank_or_newline(static_cast<unsigned char>(*p)))
        p++;
    skip_blanks(p);
    *sign = static_cast<unsigned char>(*p);
    if (*p == '+' || *p == '-')
        p++;
    else if (!(*p >= '0' && *p <= '9'))
        return NO_ARG;
    return parse_number(p);
}

void dispatch_command(char* line)
{
    int cmd = recognise_command(line);
    if (cmd == CMD_NONE) {
        msg("UNKNOWN COMMAND: <%s>\n", line);
        return;
    }
    int sign;
    int16_t value = get_arg(line, &sign);
    const CommandRow& row = command_table[cmd];
    if (row.breaks)
        break_line();
    row.handler(value, sign);
}
