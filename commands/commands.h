// Main reading loop, command recognition, argument reading and dispatch.
#pragma once

#include <cstdint>


// The commands, as recognise_command names them.
enum Command {
    CMD_NONE = -1,
    CMD_IG, CMD_FI, CMD_FO, CMD_TI, CMD_BP, CMD_BR, CMD_CE, CMD_HE, CMD_IN, CMD_LS,
    CMD_NF, CMD_PL, CMD_RM, CMD_SP, CMD_ST, CMD_NE, CMD_FF, CMD_SC, CMD_OW, CMD_TS,
    CMD_OH, CMD_OF, CMD_EH, CMD_EF, CMD_AB, CMD_TC, CMD_TR, CMD_CF, CMD_IC, CMD_OU,
    CMD_JU, CMD_NJ, CMD_FR, CMD_WH, CMD_EM, CMD_DM, CMD_DS, CMD_RG, CMD_DI, CMD_ED,
    CMD_SO, CMD_PC, CMD_SA, CMD_BJ, CMD_M1, CMD_M2, CMD_M3, CMD_M4,
    CMD_COUNT
};

// One row of the command table, in the order of enum Command: the name as
// typed behind the period, whether the filling is broken first, and the
// action, given the command line itself (which it may take apart) and the
// argument's value and sign character (see get_arg).
struct CommandRow {
    char name[3];
    bool breaks;
    void (*handler)(char* line, int16_t value, int sign);
};
extern const CommandRow command_table[CMD_COUNT];
// The first row named by the letters a and b (as the table has them, in
// upper case), CMD_NONE when none is.
int find_command(int a, int b);

// Reads and treats source lines until the input ends (the waiting files
// included); the line buffer is the loop's own.
void main_loop();
int recognise_command(const char* line);
void dispatch_command(char* line);
