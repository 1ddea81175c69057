// Reads a line's control pairs and translations with the device's classes.
#include "checker/scan.h"

#include "device/device.h"

namespace kc {

void scan_line(const char* line, LineMarks* marks)
{
    marks->pairs.clear();
    marks->translations.clear();
    for (int i = 0; line[i] != 0 && line[i] != '\n'; ++i) {
        int cls = char_class(static_cast<unsigned char>(line[i]));
        if (cls != CLS_CONTROL && cls != CLS_TRANSLATION)
            continue;
        int next = static_cast<unsigned char>(line[i + 1]);
        if (next == 0 || next == '\n')
            break;
        (cls == CLS_CONTROL ? marks->pairs : marks->translations).push_back({i, next});
        i++;
    }
}

}   // namespace kc
