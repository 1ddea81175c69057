// Messages as the message tap receives them: a name too long for the text is cut with "...>".
#include <gtest/gtest.h>

#include <string>

#include "base/limits.h"
#include "base/messages.h"
#include "platform/platform.h"
#include "platform/taps.h"

namespace {

// The context of the tap is the text it keeps.
void keep(void* context, const char*, const char* text)
{
    *static_cast<std::string*>(context) = text;
}

TEST(PlatformMessages, ATextCutShortEndsWithDotsAndTheClosingMarkAndItsLineEnds)
{
    std::string tapped;
    set_tap_context(&tapped);
    set_message_tap(keep);
    std::string long_name(3000, 'n');
    struct Case {
        const char* fmt;
        std::string name, want;
    } cases[] = {
        {MSG_CANNOT_OPEN_SOURCE, "short.txt", "can't open <short.txt>\n"},
        {MSG_CANNOT_OPEN_SOURCE, long_name,
         "can't open <" + long_name.substr(0, MSG_TEXT_SIZE - 18) + "...>\n"},
        {MSG_NO_PRINTER, long_name,
         "\nCan't open printer <" + long_name.substr(0, MSG_TEXT_SIZE - 27) + "...>\n"},
        {MSG_SAY, long_name, "<" + long_name.substr(0, MSG_TEXT_SIZE - 7) + "...>\n"},
    };
    for (const Case& c : cases) {
        msg(c.fmt, c.name.c_str());
        EXPECT_EQ(tapped, c.want) << c.fmt;
        EXPECT_LT(tapped.size(), static_cast<size_t>(MSG_TEXT_SIZE));
    }
    set_message_tap(nullptr);
    set_tap_context(nullptr);
}

}   // namespace
