// The command table: every dot command with its break and its action.
#include "commands/commands.h"

#include "base/messages.h"
#include "base/params.h"
#include "base/wrap.h"
#include "definitions/definitions.h"
#include "device/device.h"
#include "format/format.h"
#include "input/input.h"
#include "input/names_tap.h"
#include "input/words.h"
#include "platform/platform.h"
#include "translate/translate.h"

// The sign character of the commands that take their value as absolute.
static const int ABSOLUTE = '0';

// Filling and line layout.

static void cmd_nothing(char*, int16_t, int) {}
// The .FI and .NF rows ask for a break, so the line collected so far is already out when the
// filling changes. The .JU and .NJ rows do not.
static void cmd_fi(char*, int16_t, int) { put_param(P_FILL, 1); }
static void cmd_nf(char*, int16_t, int) { put_param(P_FILL, 0); }
static void cmd_ju(char*, int16_t, int) { put_param(P_JU, 1); }
static void cmd_nj(char*, int16_t, int) { put_param(P_JU, 0); }
// This action does its own break, so its table row must not ask for one: the dispatcher would then
// put the line out before it could be justified.
static void cmd_bj(char*, int16_t, int) { justify_and_break(); }

static void cmd_ce(char*, int16_t v, int sign) { set_plain_by_rule(P_CE, v, sign); }

static void cmd_ti(char*, int16_t v, int sign)
{
    const ParamRule& r = param_rules[P_TI];
    // The upper limit is the right margin in force now and not the rule's fixed maximum, so a
    // temporary indent cannot pass the margin.
    set_plain(P_TI, v, sign, r.dflt, r.min, params.right_margin.s[0]);
}

static void cmd_in(char*, int16_t v, int sign)
{
    const ParamRule& r = param_rules[P_IN];
    // The limit leaves at least one column for text: with a right margin of 60 the indent can be
    // 59 at most.
    set_stacked(P_IN, v, sign, r.dflt, r.min, w16(params.right_margin.s[0] - 1));
    // Must follow the indent's own change, since it copies the result, limits applied. It also
    // replaces a temporary indent set earlier by .TI.
    put_param(P_TI, params.indent.s[0]);
}

static void cmd_rm(char*, int16_t v, int sign)
{
    set_stacked(P_RM, v, sign, param_rules[P_RM].dflt, w16(params.next_indent + 1),
                params.title_width.s[0]);
}

static void cmd_ls(char*, int16_t v, int sign) { set_stacked_by_rule(P_LS, v, sign); }
// The typed sign is dropped, so the value is never added to or taken from the old one.
static void cmd_ts(char*, int16_t v, int) { set_stacked_by_rule(P_TS, v, ABSOLUTE); }

// Page layout.

static void cmd_pl(char*, int16_t v, int sign)
{
    bool between = between_pages();
    int16_t margins = w16(static_cast<long>(params.M1.s[0]) + params.M2.s[0] + params.M3.s[0] +
                          params.M4.s[0] + 1);
    const ParamRule& r = param_rules[P_PL];
    set_stacked(P_PL, v, sign, r.dflt, margins, r.max);
    page_length_changed(between);
}

static void cmd_m1(char*, int16_t v, int sign) { set_stacked_by_rule(P_M1, v, sign); }
static void cmd_m2(char*, int16_t v, int sign) { set_stacked_by_rule(P_M2, v, sign); }

static void cmd_m3(char*, int16_t v, int sign)
{
    set_stacked_by_rule(P_M3, v, sign);
    // The bottom of the text depends on this margin, so it is worked out again after the new value
    // is stored; .M4 does the same, while .M1 and .M2 need no such step.
    recompute_text_bottom();
}

static void cmd_m4(char*, int16_t v, int sign)
{
    set_stacked_by_rule(P_M4, v, sign);
    recompute_text_bottom();
}

static void cmd_sp(char*, int16_t v, int sign)
{
    set_plain_by_rule(P_SP, v, sign);
    // Uses the stored count and not v, so the rule's default and limits have already been applied.
    space_lines(params.space_count);
}

static void cmd_bp(char*, int16_t v, int sign) { break_page(v, sign); }
// Without an argument two lines are asked for; a sign has no effect.
static void cmd_ne(char*, int16_t v, int) { need_lines(v == NO_ARG ? 2 : v); }
static void cmd_ff(char*, int16_t v, int) { set_plain_by_rule(P_FF, v, ABSOLUTE); }
static void cmd_st(char*, int16_t v, int) { set_plain_by_rule(P_ST, v, ABSOLUTE); }

static void cmd_ow(char*, int16_t v, int)
{
    const ParamRule& r = param_rules[P_OW];
    // The right margin is the lower limit here, as the title width is the upper limit in .RM;
    // together they keep the margin within the title.
    set_stacked(P_OW, v, ABSOLUTE, r.dflt, params.right_margin.s[0], r.max);
}

// A title command (HE, FO, EH, OH, EF, OF): tells the names tap the kinds
// it sets, sets the kind and, for .HE and .FO, the other kind too (-1: none).
static void title_command(const char* command, char* line, TitleKind kind, int other)
{
    long kinds = (1L << kind) | (other >= 0 ? 1L << other : 0);
    tell_name(NAME_TITLE, NAMED_TITLE, command, line, kinds);
    set_title(kind, line);
    if (other >= 0)
        set_title(static_cast<TitleKind>(other), line);
}

static void cmd_he(char* line, int16_t, int) { title_command("HE", line, EVEN_HEADER, ODD_HEADER); }
static void cmd_fo(char* line, int16_t, int) { title_command("FO", line, EVEN_FOOTER, ODD_FOOTER); }
static void cmd_eh(char* line, int16_t, int) { title_command("EH", line, EVEN_HEADER, -1); }
static void cmd_oh(char* line, int16_t, int) { title_command("OH", line, ODD_HEADER, -1); }
static void cmd_ef(char* line, int16_t, int) { title_command("EF", line, EVEN_FOOTER, -1); }
static void cmd_of(char* line, int16_t, int) { title_command("OF", line, ODD_FOOTER, -1); }

// Special characters: the argument's first character is the value.

static void set_char_param(ParamId id, int16_t v, int sign)
{
    if (sign != 0) {
        // get_arg hands over the argument's first character as the sign. For ".CF +" the value
        // becomes 43, the code of "+", and the sign is then made absolute so that 43 is not added
        // to the old character. A sign of 0 passes v on as it came.
        v = static_cast<int16_t>(sign);
        sign = ABSOLUTE;
    }
    set_stacked_by_rule(id, v, sign);
}

static void cmd_sc(char*, int16_t v, int sign) { set_char_param(P_SC, v, sign); }
static void cmd_tc(char*, int16_t v, int sign) { set_char_param(P_TC, v, sign); }
static void cmd_cf(char*, int16_t v, int sign) { set_char_param(P_CF, v, sign); }
static void cmd_ic(char*, int16_t v, int sign) { set_char_param(P_IC, v, sign); }

// Printer codes, definitions and input: handlers of their own.

static void cmd_tr(char* line, int16_t, int) { handle_tr(line); }
static void cmd_pc(char* line, int16_t, int) { handle_pc(line); }
static void cmd_ou(char* line, int16_t, int) { handle_ou(line); }
static void cmd_fr(char* line, int16_t, int) { handle_fr(line); }
static void cmd_wh(char* line, int16_t, int) { handle_wh(line); }
// The macro's body is read into line, so the command itself is gone on return; dispatch_command
// does not look at the line again.
static void cmd_dm(char* line, int16_t, int) { define_macro(line); }
static void cmd_ds(char* line, int16_t, int) { define_string(line); }
// .RG: a named register, or with the name "#" the number of the next page.
static void cmd_rg(char* line, int16_t, int)
{
    int16_t value;
    int sign;
    // value and sign are filled only on the false return, the case of the name "#", and are read
    // only there.
    if (!set_register(line, &value, &sign))
        set_next_page(value, sign);
}
// Takes source lines itself until .ED or the end of the input, so the main loop sees none of the
// diverted lines.
static void cmd_di(char* line, int16_t, int) { divert(line); }
static void cmd_so(char* line, int16_t, int) { source_file(line); }

// Messages.

// .SA: the rest of the line, between angle brackets, on the console.
static void cmd_sa(char* line, int16_t, int)
{
    char word[LINE_SIZE];
    // Takes the command word off the line; the copy is not used, but its buffer must be as large
    // as a whole line.
    next_word(line, word);
    skip_blanks(line);
    trim_trailing(line);
    msg(MSG_SAY, line);
}

static void cmd_ab(char*, int16_t, int)
{
    msg(MSG_USER_ABORT);
    // The message has to come first, since the exit with status 1 ends the run here.
    plat_exit(1);
}

constexpr CommandRow command_table[CMD_COUNT] = {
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

// The rows by the first letter of their names: the first row that has it,
// and behind each row the next one with the same first letter, both in the
// table's order, so that a command word is looked for among the few rows
// of its first letter.
struct CommandIndex {
    signed char first[256];
    signed char next[CMD_COUNT];
};
static_assert(CMD_COUNT < 128, "a row of the index is a signed char");
static constexpr CommandIndex index_commands()
{
    CommandIndex x{};
    for (int c = 0; c < 256; c++) x.first[c] = -1;
    for (int i = CMD_COUNT - 1; i >= 0; i--) {
        unsigned char a = static_cast<unsigned char>(command_table[i].name[0]);
        x.next[i] = x.first[a];
        x.first[a] = static_cast<signed char>(i);
    }
    return x;
}
static constexpr CommandIndex command_index = index_commands();

int find_command(int a, int b)
{
    if (a < 0 || a > 255) return CMD_NONE;
    int i = command_index.first[a];
    while (i >= 0 && command_table[i].name[1] != b) i = command_index.next[i];
    return i < 0 ? CMD_NONE : i;
}
