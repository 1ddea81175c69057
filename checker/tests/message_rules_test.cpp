// The table of the formatter's messages holds every message of base/messages.h
// once, and finds a format by its text.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "checker/message_rules.h"

namespace {

TEST(MessageRules, EveryMessageOfTheFormatterHasOneRowWithItsText)
{
    std::ifstream header(KELVO_SOURCE_DIR "/base/messages.h");
    ASSERT_TRUE(header.good());
    std::stringstream text;
    text << header.rdbuf();
    std::string all = text.str();
    std::regex message(R"(constexpr char (MSG_\w+)\[\])");
    std::map<std::string, int> rows;
    for (const kc::MessageRule& r : kc::message_rules())
        rows[r.name]++;
    int messages = 0;
    for (std::sregex_iterator m(all.begin(), all.end(), message), end; m != end; ++m, ++messages)
        EXPECT_EQ(rows[(*m)[1]], 1) << (*m)[1] << " needs one row in checker/message_rules.cpp";
    EXPECT_EQ(static_cast<size_t>(messages), kc::message_rules().size())
        << "a row names no message of base/messages.h";
}

TEST(MessageRules, AFormatIsFoundByItsTextAndOneOfNoRowIsALineMessage)
{
    std::string copy = kc::message_rules().front().fmt;
    EXPECT_STREQ(kc::rule_of(copy.c_str()).name, kc::message_rules().front().name);
    const kc::MessageRule& none = kc::rule_of("no such message %s\n");
    EXPECT_EQ(none.kind, kc::MessageKind::LINE);
    EXPECT_EQ(none.check, kc::Check::FORMATTER);
}

}   // namespace
