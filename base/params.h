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

// Stacked parameters.
extern ParamStack line_spacing;  // .LS
extern ParamStack indent;        // .IN
extern ParamStack right_margin;  // .RM
extern ParamStack page_length;   // .PL
extern ParamStack M1, M2, M3, M4;  // .M1 .. .M4
extern ParamStack title_width;   // .OW
extern ParamStack TS;            // .TS tab size
extern ParamStack SC;            // .SC space character
extern ParamStack TC;            // .TC translation character
extern ParamStack CF;            // .CF control character
extern ParamStack ref_char;      // .IC reference character
extern ParamStack fill_mode;     // .FI / .NF (only the top is used)

// Plain parameters.
extern int16_t next_indent;   // .TI, also set by .IN
extern int16_t centre_count;  // .CE
extern int16_t space_count;   // .SP (starts at 0 with the program)
extern int16_t pause_flag;    // .ST, -S
extern int16_t ff_flag;       // .FF
extern int16_t justify_flag;  // .JU / .NJ
extern int16_t first_page;    // -O
extern int16_t last_page;     // -O

// The rule of one parameter: the command that sets it, its value when a run
// starts, the value a command without an argument gives (for a stacked
// parameter: the value that fills the stack from below when it is popped)
// and its bounds. BOUND_BY_COMMAND marks a bound that the command works out
// from other parameters when it is given.
constexpr int16_t BOUND_BY_COMMAND = INT16_MIN;
struct ParamRule {
    char command[3];
    int16_t initial;
    int16_t dflt;
    int16_t min;
    int16_t max;
};
enum ParamId {
    P_FILL, P_LS, P_IN, P_RM, P_TI, P_CE, P_SP, P_ST, P_FF, P_JU, P_PL, P_M1, P_M2, P_M3, P_M4,
    P_SC, P_OW, P_TS, P_TC, P_CF, P_IC, P_FIRST_PAGE, P_LAST_PAGE,
    P_COUNT
};
extern const ParamRule param_rules[P_COUNT];

void set_param(int16_t* place, int16_t value, int sign, int16_t dflt, int16_t min, int16_t max);
void set_stacked_param(ParamStack* stack, int16_t value, int sign, int16_t fill, int16_t min, int16_t max);
// The setters with the default and the bounds of the parameter's rule
// (neither bound may be BOUND_BY_COMMAND).
void set_param_by_rule(ParamId id, int16_t* place, int16_t value, int sign);
void set_stacked_by_rule(ParamId id, ParamStack* stack, int16_t value, int sign);
void fill_stack(ParamStack* stack, int16_t value);

// Every parameter at its initial value (space_count too).
void reset_params();
