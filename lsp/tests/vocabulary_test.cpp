// The command table: every command of the formatter, and the man page shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "base/params.h"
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

// The man page's list, as it must read: the commands by name, then the comment.
std::string expected_list()
{
    std::vector<CommandInfo> sorted(commands().begin(), commands().end() - 1);
    std::sort(sorted.begin(), sorted.end(), [](const CommandInfo& a, const CommandInfo& b) {
        return std::strcmp(a.name, b.name) < 0;
    });
    sorted.push_back(commands().back());
    std::string s;
    for (const CommandInfo& c : sorted) {
        std::string name = std::strcmp(c.name, "..") == 0 ? ".." : std::string(".") + c.name;
        s += ".TP\n";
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
        EXPECT_STRCASEEQ(c->name, row.name);
        EXPECT_EQ(c->summary.find('%'), std::string::npos) << word << ": a mark left in its summary";
    }
    EXPECT_EQ(commands().size(), static_cast<size_t>(CMD_COUNT) + 1);   // and ".."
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

std::string file_text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The entry of a command in kelvo(1)'s reference: the lines after its ".B"
// or ".BI" line up to the next paragraph, joined by blanks.
std::string man_entry(const std::string& page, const char* command)
{
    std::istringstream lines(page);
    std::string line, entry;
    bool in = false;
    const std::string head = std::string(" .") + command;
    while (std::getline(lines, line)) {
        bool macro_line = line.compare(0, 3, ".TP") == 0 || line.compare(0, 3, ".SS") == 0 ||
            line.compare(0, 3, ".PP") == 0 || line.compare(0, 3, ".SH") == 0;
        if (in && macro_line)
            break;
        if (in)
            entry += " " + line;
        size_t at = line.find(head);
        bool entry_line = line.compare(0, 3, ".B ") == 0 || line.compare(0, 4, ".BI ") == 0;
        in = in || (entry_line && at != std::string::npos &&
                    (at + head.size() == line.size() || line[at + head.size()] == ' '));
    }
    return entry;
}

bool all_digits(const std::string& s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// The word behind the first `lead` in text, without the punctuation after it.
std::string word_after(const std::string& text, const std::string& lead)
{
    size_t at = text.find(lead);
    if (at == std::string::npos)
        return "";
    at += lead.size();
    return text.substr(at, text.find_first_of(" ,;.", at) - at);
}

// The bounds that an entry tells, as pairs of their texts: "range LOW to
// HIGH" in a clause, or a clause that is "LOW to HIGH" with LOW a number.
std::vector<std::pair<std::string, std::string>> ranges_in(const std::string& entry)
{
    std::vector<std::pair<std::string, std::string>> out;
    size_t from = 0;
    while (from < entry.size()) {
        size_t end = std::min(entry.find_first_of(";.", from), entry.size());
        std::string clause = entry.substr(from, end - from);
        from = end + 1;
        size_t range = clause.find("range ");
        if (range != std::string::npos)
            clause = clause.substr(range + 6);
        else
            clause = clause.substr(std::min(clause.size(), clause.find_first_not_of(' ')));
        size_t to = clause.find(" to ");
        bool numbered = all_digits(clause.substr(0, to));
        if (to == std::string::npos || (range == std::string::npos && !numbered))
            continue;
        std::string high = clause.substr(to + 4);
        out.push_back({clause.substr(0, to), high.substr(0, high.find_last_not_of(' ') + 1)});
    }
    return out;
}

int bound_of(const std::string& text)
{
    return all_digits(text) ? std::stoi(text) : BOUND_BY_COMMAND;
}

// kelvo(1) tells each parameter's initial value, default and bounds as
// param_rules has them; a bound that the command works out is told in words.
TEST(Vocabulary, TheFormattersManPageTellsTheParameterRules)
{
    const std::string page = file_text(KELVO_SOURCE_DIR "/docs/kelvo.1");
    const std::map<std::string, int> chars = {
        {"blank", 32}, {"tilde", 126}, {"caret", 94}, {"backslash", 92}};
    for (const ParamRule& r : param_rules) {
        if (r.command[0] == '-')
            continue;   // the page range, an option and no command
        std::string entry = man_entry(page, r.command);
        ASSERT_FALSE(entry.empty()) << "kelvo.1 has no entry for ." << r.command;
        bool takes_value = *command_of(std::string(".") + r.command)->arguments != 0;
        std::string initially = word_after(entry, "Initially ");
        if (initially == "the")
            EXPECT_EQ(chars.at(word_after(entry, "Initially the ")), r.initial) << r.command;
        else if (!initially.empty())
            EXPECT_EQ(bound_of(initially), r.initial) << r.command;
        else
            EXPECT_FALSE(takes_value && r.stack != nullptr) << r.command << ": no \"Initially\"";
        std::string dflt = word_after(entry, "Default ");
        if (!dflt.empty())
            EXPECT_EQ(bound_of(dflt), r.dflt) << r.command;
        else
            EXPECT_FALSE(takes_value && r.plain != nullptr) << r.command << ": no \"Default\"";
        auto ranges = ranges_in(entry);
        for (const auto& [low, high] : ranges) {
            EXPECT_EQ(bound_of(low), r.min) << r.command << ": " << low;
            EXPECT_EQ(bound_of(high), r.max) << r.command << ": " << high;
        }
        bool fixed = r.min != BOUND_BY_COMMAND && r.max != BOUND_BY_COMMAND;
        EXPECT_TRUE(!ranges.empty() || !fixed || (r.min == 0 && r.max == 1))
            << r.command << ": no range";
    }
}

// The sample that the grammar tests and the file-type tests of Vim and VS
// Code read names every command of the table once.
TEST(Vocabulary, TheEditorSampleNamesEveryCommand)
{
    std::istringstream lines(file_text(KELVO_SOURCE_DIR "/tests/editors/sample.kelvo"));
    std::multiset<std::string> listed, table;
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(".. The commands of the formatter's command table", 0) == 0)
            inside = true;
        else if (line.rfind(".. The end of the commands of the table.", 0) == 0)
            break;
        else if (inside && line.size() > 1 && line[0] == '.' && line[1] != '.')
            listed.insert(line.substr(1));
    }
    for (const CommandRow& row : command_table)
        table.insert(row.name);
    EXPECT_EQ(listed, table)
        << "tests/editors/sample.kelvo must list each command of the table once";
}

}   // namespace
}   // namespace klsp
