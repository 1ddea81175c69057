// Reads a line's control pairs and translations with the device's classes.
#include "checker/scan.h"

#include <cstring>

#include "device/device.h"

namespace kc {

void scan_line(const char* line, LineMarks* marks)
{
    // Cleared first, so a caller can use the same marks for line after line.
    marks->pairs.clear();
    marks->translations.clear();
    const char stops[] = {static_cast<char>(params.TC.s[0]), static_cast<char>(params.CF.s[0]),
                          '\n', 0};
    for (int i = static_cast<int>(std::strcspn(line, stops)); line[i] != 0;
         i += static_cast<int>(std::strcspn(line + i, stops))) {
        int cls = char_class(static_cast<unsigned char>(line[i]));
        int next = static_cast<unsigned char>(line[i + 1]);
        // A control or translation character with nothing behind it forms no mark and ends the
        // scan.
        if ((cls != CLS_CONTROL && cls != CLS_TRANSLATION) || next == 0 || next == '\n')
            break;
        (cls == CLS_CONTROL ? marks->pairs : marks->translations).push_back({i, next});
        // Steps over both characters, so the second cannot begin a mark: one at index 2 resumes
        // the search at 4.
        i += 2;
    }
}

}   // namespace kc
