// The commands that send a code sequence at once (.OU) or keep the two that
// switch the line feed (.FR, .WH).
#include "device/device.h"

#include "base/messages.h"
#include "definitions/definitions.h"
#include "input/words.h"
#include "platform/platform.h"
#include "translate/translate.h"

void handle_ou(char* line)
{
    char word[LINE_SIZE];
    next_word(line, word);
    pos_t at = trtbl_free;
    if (GETCODE(line) == '.')
        emit_code(at);
    else
        msg(MSG_OU_ERROR, line);
    pool_set_free(at);
}

void handle_fr(char* line)
{
    char word[LINE_SIZE];
    next_word(line, word);
    if (next_word(line, word) == 0)
        return;
    int16_t n = parse_number(word);
    if (n < 1)
        n = 1;
    if (n > FRSTEPS_MAX)
        n = FRSTEPS_MAX;
    pos_t code = paper.FRCODE;
    set_fractional_code(n, code);
    define_code(&code, line, MSG_FR_ERROR);
    set_fractional_code(n, code);
}

void handle_wh(char* line)
{
    char word[LINE_SIZE];
    next_word(line, word);
    pos_t code = paper.WHCODE;
    define_code(&code, line, MSG_WH_ERROR);
    set_whole_code(code);
}
