// The command table: every command of the formatter, and the man page shows it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "commands/commands.h"
#include "lsp/vocabulary.h"

namespace klsp {
namespace {

// A text as a line of roff: backslashes escaped, no leading period.
std::string roff(const std::string& text)
{
    // A leading period or quote would make roff read the line as a request; the zero-width \&
    // prevents that. So .a\b becomes \&.a\eb.
    std::string out = text[0] == '.' || text[0] == '\'' ? "\\&" : "";
    for (char c : text)
        out += c == '\\' ? std::string("\\e") : std::string(1, c);
    return out;
}

// The man page's list, as it must read.
std::string expected_list()
{
    std::string s;
    for (const CommandInfo& c : commands()) {
        // The name ".." already has its period; the others are stored without one.
        std::string name = std::strcmp(c.name, "..") == 0 ? ".." : std::string(".") + c.name;
        s += ".TP\n";
        // The arguments are quoted with a leading space, so that .BI sets them in italics apart
        // from the bold name.
        s += *c.arguments ? ".BI " + name + " \" " + roff(c.arguments) + "\"\n" : ".B " + name + "\n";
        s += roff(c.summary) + "\n";
    }
    return s;
}

TEST(Vocabulary, EveryCommandOfTheFormatterOnce)
{
    for (const CommandRow& row : command_table) {
        std::string word = std::string(".") + row.name;
        const CommandInfo* c = command_of(word);
        ASSERT_NE(c, nullptr) << word;
        // Case is ignored because the two tables may spell a name differently.
        EXPECT_STRCASEEQ(c->name, row.name);
    }
    // Catches entries beyond the formatter's own, which the loop above cannot see.
    EXPECT_EQ(commands().size(), static_cast<size_t>(CMD_COUNT) + 1);   // and ".."
    // A word that starts with ".." need not match in full, and a long form such as ".space" leads
    // to the short name.
    EXPECT_STREQ(command_of("..comment")->name, "..");
    EXPECT_STREQ(command_of(".space")->name, "SP");
    EXPECT_EQ(command_of(".x"), nullptr);
    EXPECT_EQ(command_of(".xy"), nullptr);
}

TEST(Vocabulary, TheManPageShowsTheTable)
{
    std::ifstream in(KELVO_SOURCE_DIR "/docs/kelvo-lsp.1");
    std::stringstream page;
    page << in.rdbuf();
    const std::string from = ".\\\" The command table begins.\n";
    const std::string to = ".\\\" The command table ends.\n";
    std::string text = page.str();
    size_t a = text.find(from), b = text.find(to);
    // Stops here if the page could not be read or lacks the marker; substr below relies on both
    // positions.
    ASSERT_NE(a, std::string::npos) << "no \"" << from << "\" line in docs/kelvo-lsp.1";
    ASSERT_NE(b, std::string::npos);
    // Compares only the text between the markers, byte for byte, so a changed summary or order in
    // the table needs the same change in the page.
    EXPECT_EQ(text.substr(a + from.size(), b - a - from.size()), expected_list())
        << "docs/kelvo-lsp.1 must list the commands as lsp/vocabulary.cpp does";
}

}   // namespace
}   // namespace klsp
