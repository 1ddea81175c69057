// The formatter parameters, their rules and their two setters.
#include "base/params.h"

ParamStack line_spacing, indent, right_margin, page_length;
ParamStack M1, M2, M3, M4;
ParamStack title_width, TS, SC, TC, CF, ref_char, fill_mode;

int16_t next_indent, centre_count, space_count, pause_flag, ff_flag, justify_flag;
int16_t first_page, last_page;

// The new value of a parameter: relative to current with a sign, else value.
static int16_t apply_sign(int16_t current, int16_t value, int sign)
{
    if (sign == '+')
        return w16(static_cast<long>(current) + value);
    if (sign == '-')
        return w16(static_cast<long>(current) - value);
    return value;
}

void set_param(int16_t* place, int16_t value, int sign, int16_t dflt, int16_t min, int16_t max)
{
    int16_t v = value == NO_ARG ? dflt : apply_sign(*place, value, sign);
    if (v > max)
        v = max;
    if (v < min)
        v = min;
    *place = v;
}

void set_stacked_param(ParamStack* stack, int16_t value, int sign, int16_t fill, int16_t min, int16_t max)
{
    int16_t* s = stack->s;
    if (value == NO_ARG) {
        s[0] = s[1];
        s[1] = s[2];
        s[2] = s[3];
        s[3] = fill;
    } else {
        s[3] = s[2];
        s[2] = s[1];
        s[1] = s[0];
        s[0] = apply_sign(s[0], value, sign);
    }
    if (s[0] < min)
        s[0] = min;
    if (s[0] > max)
        s[0] = max;
}

void fill_stack(ParamStack* stack, int16_t value)
{
    for (int i = PARAM_SLOTS - 1; i >= 0; i--)
        stack->s[i] = value;
}

const ParamRule param_rules[P_COUNT] = {
    // command, initial, default, min, max
    {"FI", 1, 1, 0, 1},
    {"LS", 1, 1, 1, MAX_LINES},
    {"IN", 10, 10, 0, BOUND_BY_COMMAND},              // max: right margin - 1
    {"RM", 70, 70, BOUND_BY_COMMAND, BOUND_BY_COMMAND}, // next indent + 1 .. title width
    {"TI", 10, 0, 0, BOUND_BY_COMMAND},               // max: right margin
    {"CE", 0, 1, 0, MAX_LINES},
    {"SP", 0, 1, 0, MAX_LINES},
    {"ST", 0, 1, 0, 1},
    {"FF", 0, 1, 0, 1},
    {"JU", 1, 1, 0, 1},
    {"PL", 66, 66, BOUND_BY_COMMAND, MAX_LINES},      // min: the four margins + 1
    {"M1", 2, 2, 0, MAX_LINES},
    {"M2", 2, 2, 0, MAX_LINES},
    {"M3", 2, 2, 0, MAX_LINES},
    {"M4", 2, 2, 0, MAX_LINES},
    {"SC", 32, 32, 32, 127},
    {"OW", 80, 80, BOUND_BY_COMMAND, MAX_LINES},      // min: right margin
    {"TS", 8, 8, 1, MAX_LINES},
    {"TC", 126, 126, 33, 127},
    {"CF", 94, 94, 33, 127},
    {"IC", 92, 92, 33, 127},
    {"-O", 1, 1, 1, MAX_PAGE},                         // first page printed
    {"-O", 30000, 30000, 1, 30000},                    // last page printed
};

void set_param_by_rule(ParamId id, int16_t* place, int16_t value, int sign)
{
    const ParamRule& r = param_rules[id];
    set_param(place, value, sign, r.dflt, r.min, r.max);
}

void set_stacked_by_rule(ParamId id, ParamStack* stack, int16_t value, int sign)
{
    const ParamRule& r = param_rules[id];
    set_stacked_param(stack, value, sign, r.dflt, r.min, r.max);
}

static void fill_by_rule(ParamId id, ParamStack* stack)
{
    fill_stack(stack, param_rules[id].initial);
}

void reset_params()
{
    fill_by_rule(P_FILL, &fill_mode);
    fill_by_rule(P_LS, &line_spacing);
    fill_by_rule(P_IN, &indent);
    fill_by_rule(P_RM, &right_margin);
    next_indent = param_rules[P_TI].initial;
    last_page = param_rules[P_LAST_PAGE].initial;
    ff_flag = param_rules[P_FF].initial;
    pause_flag = param_rules[P_ST].initial;
    centre_count = param_rules[P_CE].initial;
    space_count = param_rules[P_SP].initial;
    justify_flag = param_rules[P_JU].initial;
    first_page = param_rules[P_FIRST_PAGE].initial;
    fill_by_rule(P_PL, &page_length);
    fill_by_rule(P_M1, &M1);
    fill_by_rule(P_M2, &M2);
    fill_by_rule(P_M3, &M3);
    fill_by_rule(P_M4, &M4);
    fill_by_rule(P_SC, &SC);
    fill_by_rule(P_OW, &title_width);
    fill_by_rule(P_TS, &TS);
    fill_by_rule(P_TC, &TC);
    fill_by_rule(P_CF, &CF);
    fill_by_rule(P_IC, &ref_char);
}
