// The formatter parameters, their two setters and the start of every run's state.
#include "driver/driver.h"

#include "definitions/definitions.h"
#include "device/device.h"
#include "format/format.h"
#include "input/input.h"
#include "translate/translate.h"

// Holds the formatter's settings, either as plain values or as short stacks that remember earlier
// ones. set_param and set_stacked_param apply a signed or absolute value and clamp it to a range.
// init_formatter gives the settings their starting values before it initialises the other areas.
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
    // A missing argument selects the default, which is clamped like any other value.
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
    // No argument goes back to the previous value, and fill enters at the bottom. From 20, 10, 10,
    // 10 an argument of +5 gives 25, 20, 10, 10; a call without one then gives 20, 10, 10, fill.
    if (value == NO_ARG) {
        s[0] = s[1];
        s[1] = s[2];
        s[2] = s[3];
        s[3] = fill;
    } else {
        // Shifting runs from the bottom up so that no value is overwritten before it is copied;
        // s[0] still holds the old value when the sign is applied.
        s[3] = s[2];
        s[2] = s[1];
        s[1] = s[0];
        s[0] = apply_sign(s[0], value, sign);
    }
    // Only the top is clamped, including a value just brought back, which may have been stored
    // under other limits.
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

// Step 1: every parameter of the table at its initial value.
static void init_parameters()
{
    // Filling every slot means that going back before any change yields the initial value again.
    fill_stack(&fill_mode, 1);
    fill_stack(&line_spacing, 1);
    fill_stack(&indent, 10);
    fill_stack(&right_margin, 70);
    next_indent = 10;
    last_page = 30000;
    ff_flag = 0;
    pause_flag = 0;
    centre_count = 0;
    justify_flag = 1;
    first_page = 1;
    fill_stack(&page_length, 66);
    fill_stack(&M1, 2);
    fill_stack(&M2, 2);
    fill_stack(&M3, 2);
    fill_stack(&M4, 2);
    fill_stack(&SC, 32);
    fill_stack(&title_width, 80);
    fill_stack(&TS, 8);
    fill_stack(&TC, 126);
    fill_stack(&CF, 94);
    fill_stack(&ref_char, 92);
}

void init_formatter()
{
    init_parameters();
    init_page_state();
    init_filler();
    init_device();
    init_tables();
    init_pool();
    init_input();
}
