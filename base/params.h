// The parameter store: every formatter parameter, its rule (command,
// initial value, default, bounds) and the two setters that apply a command's value.
#pragma once

#include <cstdint>

#include "base/limits.h"
#include "base/wrap.h"

// A stacked parameter: slot 0 is the current value, slots 1..3 the earlier ones.
struct ParamStack {
    int16_t s[PARAM_SLOTS];
};

// Every parameter, changed only by base/params.cpp (through the setters
// below): the stacked ones and the plain ones.
struct Params {
    ParamStack line_spacing;  // .LS
    ParamStack indent;        // .IN
    ParamStack right_margin;  // .RM
    ParamStack page_length;   // .PL
    ParamStack M1, M2, M3, M4;  // .M1 .. .M4
    ParamStack title_width;   // .OW
    ParamStack TS;            // .TS tab size
    ParamStack SC;            // .SC space character
    ParamStack TC;            // .TC translation character
    ParamStack CF;            // .CF control character
    ParamStack ref_char;      // .IC reference character
    ParamStack fill_mode;     // .FI / .NF (only the top is used)
    int16_t next_indent;      // .TI, also set by .IN
    int16_t centre_count;     // .CE
    int16_t space_count;      // .SP
    int16_t pause_flag;       // .ST, -S
    int16_t ff_flag;          // .FF
    int16_t justify_flag;     // .JU / .NJ
    int16_t first_page;       // -O
    int16_t last_page;        // -O
};
extern const Params& params;
Params& params_for_tests();

// The rule of one parameter: the command that sets it, its value when a run
// starts, the value a command without an argument gives (for a stacked
// parameter: the value that fills the stack from below when it is popped)
// and its bounds. BOUND_BY_COMMAND marks a bound that the command works out
// from other parameters when it is given.
constexpr int16_t BOUND_BY_COMMAND = INT16_MIN;
enum ParamId {
    P_FILL, P_LS, P_IN, P_RM, P_TI, P_CE, P_SP, P_ST, P_FF, P_JU, P_PL, P_M1, P_M2, P_M3, P_M4,
    P_SC, P_OW, P_TS, P_TC, P_CF, P_IC, P_FIRST_PAGE, P_LAST_PAGE,
    P_COUNT
};
struct ParamRule {
    ParamId id;   // the row's own id: the compiler checks that row id stands at place id
    char command[3];
    int16_t initial;
    int16_t dflt;
    int16_t min;
    int16_t max;
    ParamStack Params::*stack;   // the parameter, when it is stacked
    int16_t Params::*plain;      // the parameter, when it is plain
};
extern const ParamRule param_rules[P_COUNT];

// A command's value for the value at place: NO_ARG gives dflt, a sign '+'
// or '-' makes it relative; the result is held to min..max.
void set_param(int16_t* place, int16_t value, int sign, int16_t dflt, int16_t min, int16_t max);
// The same for a stack: NO_ARG pops it (fill comes up from below), any other
// value pushes the new one.
void set_stacked_param(ParamStack* stack, int16_t value, int sign, int16_t fill, int16_t min,
                       int16_t max);
void fill_stack(ParamStack* stack, int16_t value);

// The setters of the parameters, by the parameter's rule: with the given
// default and bounds, or with those of the rule (neither bound may then be
// BOUND_BY_COMMAND).
void set_plain(ParamId id, int16_t value, int sign, int16_t dflt, int16_t min, int16_t max);
void set_stacked(ParamId id, int16_t value, int sign, int16_t fill, int16_t min, int16_t max);
void set_plain_by_rule(ParamId id, int16_t value, int sign);
void set_stacked_by_rule(ParamId id, int16_t value, int sign);
// Sets a plain parameter, or the top of a stack, to value as it is.
void put_param(ParamId id, int16_t value);

// Every parameter at its initial value (space_count too).
void reset_params();
