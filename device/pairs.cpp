// The table of the built-in control pairs.
#include "device/device.h"

// Pairs each letter with an action, a number and a description, found by a linear search. The
// number tells the save and restore slots apart, so '[' and ']' share slot 1. control_function in
// the sweep switches on the same letters itself, so a change here has to be matched there.
const PairRule control_pairs[] = {
    {'H', PAIR_BACK, 0, "back one column"},
    {'h', PAIR_BACK, 0, "back one column"},
    {'+', PAIR_RAISE, 0, "half a line up"},
    {'-', PAIR_LOWER, 0, "half a line down"},
    {'U', PAIR_UNDERLINE_ON, 0, "underlining on"},
    {'u', PAIR_UNDERLINE_OFF, 0, "underlining off"},
    {'X', PAIR_STRIKE_ON, 0, "strike-through on"},
    {'x', PAIR_STRIKE_OFF, 0, "strike-through off"},
    {'B', PAIR_TRIPLE_ON, 0, "bold on: three strikes"},
    {'b', PAIR_TRIPLE_OFF, 0, "bold off"},
    {'D', PAIR_DOUBLE_ON, 0, "double strike on"},
    {'d', PAIR_DOUBLE_OFF, 0, "double strike off"},
    {'(', PAIR_SAVE, 0, "keep the column (first mark)"},
    {')', PAIR_RESTORE, 0, "back to the first mark"},
    {'[', PAIR_SAVE, 1, "keep the column (second mark)"},
    {']', PAIR_RESTORE, 1, "back to the second mark"},
    {'{', PAIR_SAVE, 2, "keep the column (third mark)"},
    {'}', PAIR_RESTORE, 2, "back to the third mark"},
};
const int control_pair_count = static_cast<int>(sizeof control_pairs / sizeof control_pairs[0]);

// The result points into the static table; it is null for an unknown letter and for zero.
const PairRule* control_pair(int letter)
{
    for (const PairRule& r : control_pairs)
        if (r.letter == letter && letter != 0)
            return &r;
    return nullptr;
}
