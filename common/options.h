// The long options of the programs around the formatter: "--x V" and "--x=V", and those passed on to the formatter.
#pragma once

#include <string>
#include <vector>

namespace common {

// How a program ends on a wrong command line, with why in its own words;
// it does not return.
using UsageFailure = void (*)(const std::string& why);

// Whether argv[*i] (arg) is the option name with its value, as "--name V"
// (the next argument taken, *i moved on) or "--name=V"; the value into
// *value. A "--name" with nothing after it fails with "--name needs a value".
bool take_value(const std::string& arg, const char* name, int argc, char** argv, int* i,
                std::string* value, UsageFailure fail);

// Whether arg is --encoding or --charset with its value, as take_value
// reads it; then "--encoding=V" (or "--charset=V") is added to passed_on,
// for the formatter's run.
bool take_coding(const std::string& arg, int argc, char** argv, int* i,
                 std::vector<std::string>* passed_on, UsageFailure fail);

}  // namespace common
