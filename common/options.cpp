// Long options with a value, and the ones the programs pass on to the formatter.
#include "common/options.h"

namespace common {

bool take_value(const std::string& arg, const char* name, int argc, char** argv, int* i,
                std::string* value, UsageFailure fail)
{
    // A program's argument loop calls this for each option it knows. False with fail not called
    // means that arg is some other option.
    std::string n(name);
    if (arg == n) {
        if (*i + 1 >= argc) {
            fail(n + " needs a value");
            return false;
        }
        *value = argv[++*i];
        return true;
    }
    // The "=" is part of the comparison, so "--to" doesn't match "--token=x". "--to=" matches and
    // gives an empty value.
    if (arg.compare(0, n.size() + 1, n + "=") == 0) {
        *value = arg.substr(n.size() + 1);
        return true;
    }
    return false;
}

bool take_coding(const std::string& arg, int argc, char** argv, int* i,
                 std::vector<std::string>* passed_on, UsageFailure fail)
{
    for (const char* name : {"--encoding", "--charset"}) {
        std::string value;
        if (take_value(arg, name, argc, argv, i, &value, fail)) {
            // Both spellings are passed on as one word: "--encoding utf-8" becomes
            // "--encoding=utf-8".
            passed_on->push_back(std::string(name) + "=" + value);
            return true;
        }
    }
    return false;
}

}  // namespace common
