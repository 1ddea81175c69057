// The table of the formatter's messages holds every message of base/messages.h
// once, and finds a format by its text.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "checker/message_rules.h"

namespace {

TEST(MessageRules, EveryMessageOfTheFormatterHasOneRowWithItsText)
{
    // The header is read as plain text from the source tree, so a message declared there without a
    // row in the table is found by its name.
    std::ifstream header(KELVO_SOURCE_DIR "/base/messages.h");
    ASSERT_TRUE(header.good());
    std::stringstream text;
    text << header.rdbuf();
    std::string all = text.str();
    std::map<std::string, int> rows;
    for (const kc::MessageRule& r : kc::message_rules())
        rows[r.name]++;
    int messages = 0;
    const std::string declared = "constexpr char ";
    // The position moves past each hit before the next search, so the loop goes forward; the name
    // is what stands between the declaration's opening words and its "[".
    for (size_t at = all.find(declared); at != std::string::npos; at = all.find(declared, at)) {
        at += declared.size();
        std::string name = all.substr(at, all.find('[', at) - at);
        if (name.compare(0, 4, "MSG_") != 0)
            continue;
        messages++;
        EXPECT_EQ(rows[name], 1) << name << " needs one row in checker/message_rules.cpp";
    }
    // With one row found for each declared name, equal totals leave no room for a row that names
    // something else.
    EXPECT_EQ(static_cast<size_t>(messages), kc::message_rules().size())
        << "a row names no message of base/messages.h";
}

TEST(MessageRules, AFormatIsFoundByItsTextAndOneOfNoRowIsALineMessage)
{
    // The copy stands at another address than the row's own text, so a lookup that compared
    // pointers would miss it.
    std::string copy = kc::message_rules().front().fmt;
    EXPECT_STREQ(kc::rule_of(copy.c_str()).name, kc::message_rules().front().name);
    const kc::MessageRule& none = kc::rule_of("no such message %s\n");
    EXPECT_EQ(none.kind, kc::MessageKind::LINE);
    EXPECT_EQ(none.check, kc::Check::FORMATTER);
}

}   // namespace
