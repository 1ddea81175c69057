// The table of the built-in control pairs.
#include "device/device.h"

// Maps the letter of a built-in control pair to its function, column slot and description. The
// table is written by hand, and an index from letter to row is built from it at compile time, so
// control_pair needs one array read instead of a search. A new row needs no other change here.
constexpr PairRule control_pairs[] = {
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
constexpr int control_pair_rows = static_cast<int>(sizeof control_pairs / sizeof control_pairs[0]);
// Row numbers are stored as signed char, with -1 kept for letters without a row.
static_assert(control_pair_rows < 128, "a row of the index is a signed char");
const int control_pair_count = control_pair_rows;

// Which row of the table each letter has (-1: none), the first when two had
// it, so that the sweep finds a pair's row at once.
struct PairIndex {
    signed char row[256];
};
static constexpr PairIndex index_letters()
{
    PairIndex x{};
    for (int c = 0; c < 256; c++) x.row[c] = -1;
    // Going from the last row to the first lets the lowest row overwrite later ones with the same
    // letter. '[' ends up with row 14.
    for (int i = control_pair_rows - 1; i >= 0; i--)
        x.row[static_cast<unsigned char>(control_pairs[i].letter)] = static_cast<signed char>(i);
    return x;
}
static constexpr PairIndex pair_index = index_letters();

const PairRule* control_pair(int letter)
{
    // This also turns away the zero byte and negative values, so a char above 127 must be passed
    // as unsigned.
    if (letter <= 0 || letter > 255) return nullptr;
    int row = pair_index.row[letter];
    return row < 0 ? nullptr : &control_pairs[row];
}
