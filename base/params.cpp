// The formatter parameters, their rules and their two setters.
#include "base/params.h"

// Holds the one store of formatter parameters and applies values to it. The setters that take an
// id find the parameter through the member pointer in its param_rules row, then leave defaults,
// signs and bounds to set_param or set_stacked_param; put_param and reset_params write directly,
// with no bounds check. The store starts zeroed, so reset_params has to run before the initial
// values of the rules hold.
static Params store;
const Params& params = store;

Params& params_for_tests()
{
    return store;
}

// The new value of a parameter: relative to current with a sign, else value.
static int16_t apply_sign(int16_t current, int16_t value, int sign)
{
    // The sum wraps before the caller applies its bounds: 30000 with +10000 becomes -25536, which
    // the bounds then raise to min.
    if (sign == '+')
        return w16(static_cast<long>(current) + value);
    if (sign == '-')
        return w16(static_cast<long>(current) - value);
    return value;
}

void set_param(int16_t* place, int16_t value, int sign, int16_t dflt, int16_t min, int16_t max)
{
    // NO_ARG is tested first, so the default is taken as it stands, whatever the sign.
    int16_t v = value == NO_ARG ? dflt : apply_sign(*place, value, sign);
    // The lower bound is applied last, so min wins if bounds worked out by a command cross;
    // set_stacked_param clamps in the other order, and there max wins.
    if (v > max)
        v = max;
    if (v < min)
        v = min;
    *place = v;
}

void set_stacked_param(ParamStack* stack, int16_t value, int sign, int16_t fill, int16_t min,
                       int16_t max)
{
    int16_t* s = stack->s;
    if (value == NO_ARG) {
        // Copied from the top down, so that each slot is read before it is overwritten: 20 15 10
        // 10 with fill 10 becomes 15 10 10 10.
        s[0] = s[1];
        s[1] = s[2];
        s[2] = s[3];
        s[3] = fill;
    } else {
        // Moved from the bottom up; the oldest value is lost. Slot 0 still holds the old value
        // when the sign is applied: 10 8 8 8 with +5 becomes 15 10 8 8.
        s[3] = s[2];
        s[2] = s[1];
        s[1] = s[0];
        s[0] = apply_sign(s[0], value, sign);
    }
    // A popped value is held to the present bounds too; the slots below stay unchecked until they
    // come up.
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

constexpr ParamRule param_rules[P_COUNT] = {
    // id, command, initial, default, min, max, the parameter
    {P_FILL, "FI", 1, 1, 0, 1, &Params::fill_mode, nullptr},
    {P_LS, "LS", 1, 1, 1, MAX_LINES, &Params::line_spacing, nullptr},
    {P_IN, "IN", 10, 10, 0, BOUND_BY_COMMAND, &Params::indent, nullptr},   // max: right margin - 1
    // min, max: next indent + 1, title width
    {P_RM, "RM", 70, 70, BOUND_BY_COMMAND, BOUND_BY_COMMAND, &Params::right_margin, nullptr},
    {P_TI, "TI", 10, 0, 0, BOUND_BY_COMMAND, nullptr, &Params::next_indent},   // max: right margin
    {P_CE, "CE", 0, 1, 0, MAX_LINES, nullptr, &Params::centre_count},
    {P_SP, "SP", 0, 1, 0, MAX_LINES, nullptr, &Params::space_count},
    {P_ST, "ST", 0, 1, 0, 1, nullptr, &Params::pause_flag},
    {P_FF, "FF", 0, 1, 0, 1, nullptr, &Params::ff_flag},
    {P_JU, "JU", 1, 1, 0, 1, nullptr, &Params::justify_flag},
    // min: the four margins + 1
    {P_PL, "PL", 66, 66, BOUND_BY_COMMAND, MAX_LINES, &Params::page_length, nullptr},
    {P_M1, "M1", 2, 2, 0, MAX_LINES, &Params::M1, nullptr},
    {P_M2, "M2", 2, 2, 0, MAX_LINES, &Params::M2, nullptr},
    {P_M3, "M3", 2, 2, 0, MAX_LINES, &Params::M3, nullptr},
    {P_M4, "M4", 2, 2, 0, MAX_LINES, &Params::M4, nullptr},
    {P_SC, "SC", 32, 32, 32, 127, &Params::SC, nullptr},
    // min: right margin
    {P_OW, "OW", 80, 80, BOUND_BY_COMMAND, MAX_LINES, &Params::title_width, nullptr},
    {P_TS, "TS", 8, 8, 1, MAX_LINES, &Params::TS, nullptr},
    {P_TC, "TC", 126, 126, 33, 127, &Params::TC, nullptr},
    {P_CF, "CF", 94, 94, 33, 127, &Params::CF, nullptr},
    {P_IC, "IC", 92, 92, 33, 127, &Params::ref_char, nullptr},
    {P_FIRST_PAGE, "-O", 1, 1, 1, MAX_PAGE, nullptr, &Params::first_page},   // first page printed
    {P_LAST_PAGE, "-O", 30000, 30000, 1, 30000, nullptr, &Params::last_page},   // last page printed
};

// Every row stands at the place of its id and names one parameter, stacked
// or plain: a row left out, or one out of place, is an error here.
static constexpr bool rules_in_place()
{
    for (int i = 0; i < P_COUNT; i++) {
        const ParamRule& r = param_rules[i];
        bool one_parameter = (r.stack == nullptr) != (r.plain == nullptr);
        // A missing last row is caught as well: its place is zero-filled, so id 0 differs from i.
        if (r.id != i || r.command[0] == 0 || !one_parameter) return false;
    }
    return true;
}
static_assert(rules_in_place(),
              "param_rules needs one row for each ParamId, in the order of the enum");

// Only for an id whose row has a stack pointer; going through a null member pointer is undefined.
// plain_of needs its plain pointer likewise.
static ParamStack* stack_of(ParamId id)
{
    return &(store.*param_rules[id].stack);
}

static int16_t* plain_of(ParamId id)
{
    return &(store.*param_rules[id].plain);
}

void set_plain(ParamId id, int16_t value, int sign, int16_t dflt, int16_t min, int16_t max)
{
    set_param(plain_of(id), value, sign, dflt, min, max);
}

void set_stacked(ParamId id, int16_t value, int sign, int16_t fill, int16_t min, int16_t max)
{
    set_stacked_param(stack_of(id), value, sign, fill, min, max);
}

void set_plain_by_rule(ParamId id, int16_t value, int sign)
{
    const ParamRule& r = param_rules[id];
    set_plain(id, value, sign, r.dflt, r.min, r.max);
}

// Not for P_IN, say: its max, BOUND_BY_COMMAND, is INT16_MIN and would force each value down to
// -32768.
void set_stacked_by_rule(ParamId id, int16_t value, int sign)
{
    const ParamRule& r = param_rules[id];
    set_stacked(id, value, sign, r.dflt, r.min, r.max);
}

void put_param(ParamId id, int16_t value)
{
    // On a stack this replaces the top without a push, so the next pop still brings up slot 1.
    if (param_rules[id].stack != nullptr)
        stack_of(id)->s[0] = value;
    else
        *plain_of(id) = value;
}

void reset_params()
{
    for (int i = 0; i < P_COUNT; i++) {
        ParamId id = static_cast<ParamId>(i);
        // All slots get the initial value, so a pop before any push yields it again.
        if (param_rules[id].stack != nullptr)
            fill_stack(stack_of(id), param_rules[id].initial);
        else
            *plain_of(id) = param_rules[id].initial;
    }
}
