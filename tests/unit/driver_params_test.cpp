// Parameter stacks, plain parameters with their bounds, and the initial state.
#include <gtest/gtest.h>

#include <vector>

#include "base/output.h"
#include "base/params.h"
#include "driver/driver.h"
#include "format/format.h"

namespace {

// One change of a parameter: value (NO_ARG pops or takes the default),
// sign character, the bounds in force at that moment, and the value expected.
struct Step {
    int16_t value;
    // '+' and '-' make the value relative to the current one, a digit character leaves it
    // absolute, and 0 goes with NO_ARG.
    int sign;
    int16_t min, max;
    int16_t expect;
};

// The fill value serves twice: it fills the slots before the first step, and it is handed to
// set_stacked_param as the value that enters at the bottom on a pop.
struct StackCase {
    const char* what;
    int16_t fill;
    std::vector<Step> steps;
};

TEST(ParamStack, PushesPopsAndBounds)
{
    // A push moves older values down and the bottom one out. With four slots holding 1, pushing 2
    // to 6 leaves 6, 5, 4, 3, so the pops show 5, 4, 3 and then 1. The maximum is applied after
    // the minimum: 50 held between 81 and 80 gives 80.
    const StackCase cases[] = {
        {".IN 5, .IN 3, then three pops: the fill value comes back", 10,
         {{5, '5', 0, 69, 5}, {3, '3', 0, 69, 3}, {NO_ARG, 0, 0, 69, 5},
          {NO_ARG, 0, 0, 69, 10}, {NO_ARG, 0, 0, 69, 10}}},
        {".LS 2..6 then four pops: the oldest push is lost", 1,
         {{2, '2', 1, 135, 2}, {3, '3', 1, 135, 3}, {4, '4', 1, 135, 4}, {5, '5', 1, 135, 5},
          {6, '6', 1, 135, 6}, {NO_ARG, 0, 1, 135, 5}, {NO_ARG, 0, 1, 135, 4},
          {NO_ARG, 0, 1, 135, 3}, {NO_ARG, 0, 1, 135, 1}}},
        {".IN +5 pushes relative to the current value, a pop undoes it", 10,
         {{5, '+', 0, 69, 15}, {NO_ARG, 0, 0, 69, 10}, {3, '-', 0, 69, 7}}},
        {".RM +100 is held at the title width", 70, {{100, '+', 11, 80, 80}}},
        {"a pop is bounded too: .RM 60, (.OW 65), .RM pops to 65", 70,
         {{60, '6', 11, 80, 60}, {NO_ARG, 0, 11, 65, 65}}},
        {"minimum above maximum: the maximum wins", 80, {{50, '5', 81, 80, 80}}},
        {".PL 100 with margins of 140", 66, {{100, '1', 141, 135, 135}}},
        {"relative values wrap around in 16 bits", 32767,
         {{1, '+', -32768, 32767, -32768}, {2, '-', -32768, 32767, 32766}}},
    };
    for (const StackCase& c : cases) {
        ParamStack st;
        fill_stack(&st, c.fill);
        for (size_t i = 0; i < c.steps.size(); i++) {
            const Step& s = c.steps[i];
            set_stacked_param(&st, s.value, s.sign, c.fill, s.min, s.max);
            EXPECT_EQ(st.s[0], s.expect) << c.what << ", step " << i + 1;
        }
    }
}

TEST(ParamStack, OnlyTheTopIsBounded)
{
    ParamStack st;
    fill_stack(&st, 70);
    set_stacked_param(&st, 60, '6', 70, 11, 80);
    // 200 is cut to 80 as it is pushed, and the 60 moves down unchanged.
    set_stacked_param(&st, 200, '2', 70, 11, 80);
    EXPECT_EQ(st.s[0], 80);
    EXPECT_EQ(st.s[1], 60);
    EXPECT_EQ(st.s[2], 70);
    EXPECT_EQ(st.s[3], 70);
    // The pop brings 60 to the top, where the maximum of 50 cuts it. The 70s below exceed 50 too
    // but stay as they are, because a slot meets the bounds only as the top.
    set_stacked_param(&st, NO_ARG, 0, 70, 11, 50);
    EXPECT_EQ(st.s[0], 50);
    EXPECT_EQ(st.s[1], 70);
    EXPECT_EQ(st.s[3], 70) << "the fill value enters the bottom slot";
}

// Unlike a stack, a plain parameter keeps no earlier value: NO_ARG sets it to dflt, whatever it
// held before.
struct PlainCase {
    const char* what;
    int16_t start;
    std::vector<Step> steps;
    int16_t dflt;
};

TEST(PlainParam, ValuesDefaultsAndBounds)
{
    // Here the minimum is applied last, the reverse of the stacked parameters: 50 between 81 and
    // 80 gives 81. Relative steps start from the bounded result of the step before: 10 less 3 is
    // 7, and 7 less 30 is -23, held at 0.
    const PlainCase cases[] = {
        {".ST 5, .ST 0, .ST: the pause flag", 0,
         {{5, '5', 0, 1, 1}, {0, '0', 0, 1, 0}, {NO_ARG, 0, 0, 1, 1}}, 1},
        {".SP +2 first counts from 0; .SP 3, .SP +1", 0,
         {{2, '+', 0, 135, 2}, {3, '3', 0, 135, 3}, {1, '+', 0, 135, 4}}, 1},
        {".TI -3, then -30, from 10", 10, {{3, '-', 0, 70, 7}, {30, '-', 0, 70, 0}}, 0},
        {"minimum above maximum: the minimum wins", 0, {{50, '5', 81, 80, 81}}, 0},
        {".BP without a value: current page + 1 given as default", 4,
         {{NO_ARG, 0, 0, 9999, 5}}, 5},
        {"relative values wrap around in 16 bits", -32768,
         {{1, '-', -32768, 32767, 32767}}, 0},
    };
    for (const PlainCase& c : cases) {
        int16_t place = c.start;
        for (size_t i = 0; i < c.steps.size(); i++) {
            const Step& s = c.steps[i];
            set_param(&place, s.value, s.sign, c.dflt, s.min, s.max);
            EXPECT_EQ(place, s.expect) << c.what << ", step " << i + 1;
        }
    }
}

// Looks at every slot, since a reset of the top alone would let an old value come back on a later
// pop.
void expect_stack(const ParamStack& st, int16_t v, const char* name)
{
    for (int i = 0; i < PARAM_SLOTS; i++)
        EXPECT_EQ(st.s[i], v) << name << " slot " << i;
}

TEST(InitFormatter, EveryParameterStartsAtItsInitialValue)
{
    // Values unlike the initial ones go in first, so that the checks fail if reset_formatter
    // leaves one of them alone.
    fill_stack(&params_for_tests().page_length, 20);
    fill_stack(&params_for_tests().M3, 0);
    fill_stack(&params_for_tests().M4, 0);
    params_for_tests().pause_flag = 1;
    params_for_tests().first_page = 7;
    reset_formatter();
    const struct {
        const ParamStack* st;
        int16_t v;
        const char* name;
    } stacks[] = {
        {&params_for_tests().fill_mode, 1, "fill mode"},
        {&params_for_tests().line_spacing, 1, "line spacing"},
        {&params_for_tests().indent, 10, "indent"},
        {&params_for_tests().right_margin, 70, "right margin"},
        {&params_for_tests().page_length, 66, "page length"},
        {&params_for_tests().M1, 2, "M1"},
        {&params_for_tests().M2, 2, "M2"},
        {&params_for_tests().M3, 2, "M3"},
        {&params_for_tests().M4, 2, "M4"},
        {&params_for_tests().SC, 32, "SC"},
        {&params_for_tests().title_width, 80, "title width"},
        {&params_for_tests().TS, 8, "TS"},
        {&params_for_tests().TC, 126, "TC"},
        {&params_for_tests().CF, 94, "CF"},
        {&params_for_tests().ref_char, 92, "reference character"},
    };
    for (const auto& s : stacks)
        expect_stack(*s.st, s.v, s.name);
    EXPECT_EQ(params_for_tests().next_indent, 10);
    EXPECT_EQ(params_for_tests().centre_count, 0);
    EXPECT_EQ(params_for_tests().pause_flag, 0);
    EXPECT_EQ(params_for_tests().ff_flag, 0);
    EXPECT_EQ(params_for_tests().justify_flag, 1);
    EXPECT_EQ(params_for_tests().first_page, 1);
    EXPECT_EQ(params_for_tests().last_page, 30000);
    // 66 rows less 2 each for M3 and M4 gives 62; the stale values 20, 0 and 0 would give 20.
    EXPECT_EQ(page_for_tests().text_bottom, 62)
        << "computed from the page length and margins set before it";
    // No page has begun yet: the line position is -1, and the first page will take its number from
    // next_page.
    EXPECT_EQ(page_for_tests().VL, -1);
    EXPECT_EQ(page_for_tests().current_page, 0);
    EXPECT_EQ(page_for_tests().next_page, 1);
}

}  // namespace
