// The command table: every dot command with its break and its action.
#include "commands/commands.h"

#include "definitions/definitions.h"
#include "driver/base.h"
#include "driver/driver.h"
#include "format/format.h"
#include "input/input.h"
#include "platform/platform.h"
#include "translate/translate.h"

// The sign character of the commands that take their value as absolute.
static const int ABSOLUTE = '0';

// Filling and line layout.

static void cmd_nothing(int16_t, int) {}
static void cmd_fi(int16_t, int) { fill_mode.s[0] = 1; }
static void cmd_nf(int16_t, int) { fill_mode.s[0] = 0; }
static void cmd_ju(int16_t, int) { justify_flag = 1; }
static void cmd_nj(int16_t, int) { justify_flag = 0; }
static void cmd_bj(int16_t, int) { justify_and_break(); }

static void cmd_ce(int16_t v, int sign) { set_param(&centre_count, v, sign, 1, 0, MAX_LINES); }

static void cmd_ti(int16_t v, int sign)
{
    set_param(&next_indent, v, sign, 0, 0, right_margin.s[0]);
}

static void cmd_in(int16_t v, int sign)
{
    set_stacked_param(&indent, v, sign, 10, 0, w16(right_margin.s[0] - 1));
    next_indent = indent.s[0];
}

static void cmd_rm(int16_t v, int sign)
{
    set_stacked_param(&right_margin, v, sign, 70, w16(next_indent + 1), title_width.s[0]);
}

static void cmd_ls(int16_t v, int sign) { set_stacked_param(&line_spacing, v, sign, 1, 1, MAX_LINES); }
static void cmd_ts(int16_t v, int) { set_stacked_param(&TS, v, ABSOLUTE, 8, 1, MAX_LINES); }

// Page layout.

static void recompute_text_bottom()
{
    text_bottom = w16(static_cast<long>(page_length.s[0]) - M3.s[0] - M4.s[0]);
}

// Between two pages (VL at or past the text area's end) the next page
// starts at the new page length, so its lines go onto a fresh sheet.
static void cmd_pl(int16_t v, int sign)
{
    bool between_pages = VL >= 0 && VL >= text_bottom;
    int16_t margins = w16(static_cast<long>(M1.s[0]) + M2.s[0] + M3.s[0] + M4.s[0] + 1);
    set_stacked_param(&page_length, v, sign, 66, margins, MAX_LINES);
    recompute_text_bottom();
    if (between_pages)
        VL = page_length.s[0];
}

static void cmd_m1(int16_t v, int sign) { set_stacked_param(&M1, v, sign, 2, 0, MAX_LINES); }
static void cmd_m2(int16_t v, int sign) { set_stacked_param(&M2, v, sign, 2, 0, MAX_LINES); }

static void cmd_m3(int16_t v, int sign)
{
    set_stacked_param(&M3, v, sign, 2, 0, MAX_LINES);
    recompute_text_bottom();
}

static void cmd_m4(int16_t v, int sign)
{
    set_stacked_param(&M4, v, sign, 2, 0, MAX_LINES);
    recompute_text_bottom();
}

static void cmd_sp(int16_t v, int sign)
{
    set_param(&space_count, v, sign, 1, 0, MAX_LINES);
    space_lines(space_count);
}

// .BP: ends the page in progress and numbers the next one.
static void cmd_bp(int16_t v, int sign)
{
    if (v == NO_ARG && (VL <= 0 || VL >= text_bottom))
        return;
    if (VL > 0)
        space_lines(MAX_LINES);
    set_param(&current_page, v, sign, w16(current_page + 1), 0, MAX_PAGE);
    next_page = current_page;
}

static void cmd_ne(int16_t v, int) { need_lines(v == NO_ARG ? 2 : v); }
static void cmd_ff(int16_t v, int) { set_param(&ff_flag, v, ABSOLUTE, 1, 0, 1); }
static void cmd_st(int16_t v, int) { set_param(&pause_flag, v, ABSOLUTE, 1, 0, 1); }

static void cmd_ow(int16_t v, int)
{
    set_stacked_param(&title_width, v, ABSOLUTE, 80, right_margin.s[0], MAX_LINES);
}

static void cmd_he(int16_t, int)
{
    set_title(&even_header, linebuf);
    set_title(&odd_header, linebuf);
}

static void cmd_fo(int16_t, int)
{
    set_title(&even_footer, linebuf);
    set_title(&odd_footer, linebuf);
}

static void cmd_eh(int16_t, int) { set_title(&even_header, linebuf); }
static void cmd_oh(int16_t, int) { set_title(&odd_header, linebuf); }
static void cmd_ef(int16_t, int) { set_title(&even_footer, linebuf); }
static void cmd_of(int16_t, int) { set_title(&odd_footer, linebuf); }

// Special characters: the argument's first character is the value.

static void set_char_param(ParamStack* p, int16_t v, int sign, int16_t fill, int16_t min)
{
    if (sign != 0) {
        v = static_cast<int16_t>(sign);
        sign = ABSOLUTE;
    }
    set_stacked_param(p, v, sign, fill, min, 127);
}

static void cmd_sc(int16_t v, int sign) { set_char_param(&SC, v, sign, 32, 32); }
static void cmd_tc(int16_t v, int sign) { set_char_param(&TC, v, sign, 126, 33); }
static void cmd_cf(int16_t v, int sign) { set_char_param(&CF, v, sign, 94, 33); }
static void cmd_ic(int16_t v, int sign) { set_char_param(&ref_char, v, sign, 92, 33); }

// Printer codes, definitions and input: handlers of their own.

static void cmd_tr(int16_t, int) { handle_tr(); }
static void cmd_pc(int16_t, int) { handle_pc(); }
static void cmd_ou(int16_t, int) { OCODE(); }
static void cmd_fr(int16_t, int) { handle_fr(); }
static void cmd_wh(int16_t, int) { handle_wh(); }
static void cmd_dm(int16_t, int) { define_macro(); }
static void cmd_ds(int16_t, int) { define_string(); }
static void cmd_rg(int16_t, int) { set_register(); }
static void cmd_di(int16_t, int) { divert(); }
static void cmd_so(int16_t, int) { source_file(); }

// Messages.

// .SA: the rest of the line, between angle brackets, on the console.
static void cmd_sa(int16_t, int)
{
    char word[LINE_SIZE];
    next_word(linebuf, word);
    skip_blanks(linebuf);
    trim_trailing(linebuf);
    msg("<%s>\n", linebuf);
}

static void cmd_ab(int16_t, int)
{
    msg("\n***USER ABORT***\n");
    plat_exit(1);
}

const CommandRow command_table[CMD_COUNT] = {
    {"IG", false, cmd_nothing}, {"FI", true, cmd_fi},       {"FO", false, cmd_fo},
    {"TI", true, cmd_ti},       {"BP", true, cmd_bp},       {"BR", true, cmd_nothing},
    {"CE", true, cmd_ce},       {"HE", false, cmd_he},      {"IN", false, cmd_in},
    {"LS", false, cmd_ls},      {"NF", true, cmd_nf},       {"PL", false, cmd_pl},
    {"RM", false, cmd_rm},      {"SP", false, cmd_sp},      {"ST", false, cmd_st},
    {"NE", false, cmd_ne},      {"FF", false, cmd_ff},      {"SC", false, cmd_sc},
    {"OW", false, cmd_ow},      {"TS", false, cmd_ts},      {"OH", false, cmd_oh},
    {"OF", false, cmd_of},      {"EH", false, cmd_eh},      {"EF", false, cmd_ef},
    {"AB", false, cmd_ab},      {"TC", false, cmd_tc},      {"TR", false, cmd_tr},
    {"CF", false, cmd_cf},      {"IC", false, cmd_ic},      {"OU", false, cmd_ou},
    {"JU", false, cmd_ju},      {"NJ", false, cmd_nj},      {"FR", false, cmd_fr},
    {"WH", false, cmd_wh},      {"EM", false, cmd_nothing}, {"DM", false, cmd_dm},
    {"DS", false, cmd_ds},      {"RG", false, cmd_rg},      {"DI", false, cmd_di},
    {"ED", false, cmd_nothing}, {"SO", false, cmd_so},      {"PC", false, cmd_pc},
    {"SA", false, cmd_sa},      {"BJ", false, cmd_bj},      {"M1", false, cmd_m1},
    {"M2", false, cmd_m2},      {"M3", false, cmd_m3},      {"M4", false, cmd_m4},
};
