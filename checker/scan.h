// The control pairs and translations of a line as the printer reads them.
#pragma once

#include <vector>

namespace kc {

struct Mark {
    int index;    // of the control or translation character in the line
    int letter;   // the character behind it
};

struct LineMarks {
    std::vector<Mark> pairs;          // control character and letter
    std::vector<Mark> translations;   // translation character and character
};

// The pairs and translations of line (up to its zero byte or newline), with
// the device's classes: a character behind the translation character is
// never the start of a pair.
void scan_line(const char* line, LineMarks* marks);

}   // namespace kc
