// The character sets' names: iconv knows each, and every list of them is the table's.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/messages.h"
#include "text/codeset.h"

namespace {

std::vector<std::string> names()
{
    std::vector<std::string> out;
    for (const char* const* n = codeset_names(); *n != nullptr; n++)
        out.push_back(*n);
    return out;
}

// The names from first on, each wrapped as before + name + after, joined by sep.
std::string joined(size_t first, const std::string& sep, const std::string& before = "",
                   const std::string& after = "")
{
    std::vector<std::string> all = names();
    std::string out;
    for (size_t i = first; i < all.size(); i++)
        out += (i > first ? sep : "") + before + all[i] + after;
    return out;
}

// The code pages as the manual lists them: ".BR cp437 , ... .B iso-8859-15 or
// .BR windows-1252 ." (with the line ends made spaces).
std::string man_list()
{
    std::vector<std::string> all = names();
    std::string out;
    for (size_t i = 2; i < all.size(); i++) {
        const char* form = i + 2 < all.size() ? ".BR %s , " : i + 1 < all.size() ? ".B %s or "
                                                                                 : ".BR %s .";
        char line[64];
        std::snprintf(line, sizeof line, form, all[i].c_str());
        out += line;
    }
    return out;
}

// A file of the source tree with every run of blanks and line ends made one space.
std::string source_text(const std::string& rel)
{
    std::ifstream in(KELVO_SOURCE_DIR "/" + rel);
    EXPECT_TRUE(in.good()) << rel;
    std::ostringstream all;
    all << in.rdbuf();
    std::string out;
    for (char c : all.str()) {
        bool blank = c == ' ' || c == '\n' || c == '\t';
        if (!blank || (!out.empty() && out.back() != ' '))
            out += blank ? ' ' : c;
    }
    return out;
}

TEST(CodesetNames, EachIsASetThatTheRunFinds)
{
    std::vector<std::string> all = names();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0], "7bit");
    EXPECT_EQ(all[1], "utf-8");
    for (const std::string& n : all) {
        CodeSet set;
        EXPECT_TRUE(find_codeset(n.c_str(), true, &set)) << n;
    }
}

TEST(CodesetNames, EveryListOfThemIsTheTables)
{
    std::string pages = joined(2, ", ");
    struct Place {
        std::string text, label, want;
    };
    const Place places[] = {
        {MSG_BAD_ENCODING, "MSG_BAD_ENCODING",
         "must be 7bit, utf-8 or an 8-bit code page that iconv knows (" + pages + ", ...)"},
        {MSG_BAD_CHARSET, "MSG_BAD_CHARSET",
         "must be utf-8 or an 8-bit code page that iconv knows (" + pages + ", ...)"},
        {source_text("docs/kelvo.1"), "docs/kelvo.1",
         "code page that iconv knows (" + pages + ", ...), not <"},
        {source_text("docs/kelvo.1"), "docs/kelvo.1", "such as " + man_list()},
        {source_text("README.md"), "README.md",
         "messages give (" + joined(0, ", ", "`", "`") + ";"},
        {source_text("README.md"), "README.md",
         "page that iconv knows (" + joined(2, ", ", "`", "`") + ", ...)"},
        {source_text("editors/completion/kelvo.bash"), "kelvo.bash",
         "_kelvo_encodings=\"" + joined(0, " ") + "\""},
        {source_text("editors/completion/_kelvo"), "_kelvo", "encodings=(" + joined(0, " ") + ")"},
    };
    for (const Place& p : places)
        EXPECT_NE(p.text.find(p.want), std::string::npos) << p.label << " must list: " << p.want;
}

}  // namespace
