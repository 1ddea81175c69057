// The translation and printer-code tables, and the commands that fill them: .TR and .PC.
#include "translate/translate.h"

#include "base/messages.h"
#include "definitions/definitions.h"
#include "input/input.h"
#include "input/words.h"
#include "platform/platform.h"
#include "text/charmap.h"

static pos_t tr_table[TABLE_CHARS];
static bool high_translations;   // a character beyond ASCII has a translation
static pos_t pc_table[TABLE_CHARS];
const pos_t (&trtab)[TABLE_CHARS] = tr_table;
const pos_t (&pctab)[TABLE_CHARS] = pc_table;

pos_t* trtab_for_tests()
{
    return tr_table;
}

pos_t* pctab_for_tests()
{
    return pc_table;
}

void reset_translate()
{
    high_translations = false;
    for (int i = 0; i < TABLE_CHARS; i++) {
        tr_table[i] = NULLPOS;
        pc_table[i] = NULLPOS;
    }
}

bool define_code(pos_t* entry, char* line, const char* message)
{
    pos_t at = trtbl_free;
    if (GETCODE(line) == '.') {
        *entry = at;
        return true;
    }
    pool_set_free(at);
    msg(message, line);
    return false;
}

// .TR and .PC: a character word, then the sequence.
static void define_char_code(pos_t table[TABLE_CHARS], char* line, const char* message)
{
    char word[LINE_SIZE];
    next_word(line, word);
    if (next_word(line, word) == 0)
        return;
    int c = static_cast<unsigned char>(word[0]);
    if (c == '?' && lost_char_read()) {
        msg(MSG_NO_SLOT_CODE, table == tr_table ? ".TR" : ".PC", CHAR_SLOTS, line);
        return;   // a character read as ? for want of a slot: not ? itself
    }
    int slot = table_slot(c);
    if (slot < 0 || c == ' ' || (c >= 128 && char_of_slot(c) < 0)) {
        msg(message, line);   // no table entry for such a character
        return;
    }
    if (define_code(&table[slot], line, message) && c >= 128 && table == tr_table)
        high_translations = true;
}

bool translates_high_chars()
{
    return high_translations;
}

void handle_tr(char* line)
{
    define_char_code(tr_table, line, MSG_TR_ERROR);
}

void handle_pc(char* line)
{
    define_char_code(pc_table, line, MSG_PC_ERROR);
}
