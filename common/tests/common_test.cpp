// The shared pieces of the programs: paths made absolute and normal, and long options with a value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/options.h"
#include "common/paths.h"

namespace {

TEST(CommonPaths, AbsoluteNormalAndTheirParts)
{
    struct Case {
        const char *path, *dir, *absolute;
    } cases[] = {
        {"a/./b/../c.txt", "/top", "/top/a/c.txt"},
        {"/x//y/", "/top", "/x/y"},
        {"../../..", "/top/sub", "/"},
        {"c.txt", ".", "/c.txt"},   // a folder given as "." stands at the root
    };
    for (const Case& c : cases) EXPECT_EQ(common::absolute_path(c.path, c.dir), c.absolute) << c.path;
    EXPECT_EQ(common::absolute_path("x")[0], '/') << "taken from the current folder";
    EXPECT_EQ(common::folder_of("/a/b.txt"), "/a");
    EXPECT_EQ(common::folder_of("/b.txt"), "/");
    EXPECT_EQ(common::folder_of("b.txt"), ".");
    EXPECT_EQ(common::last_part("/a/b.txt"), "b.txt");
    // The two UTF-8 bytes of the accented letter must come through unchanged while the letters
    // around them are folded.
    EXPECT_EQ(common::upper_case("r\xc3\xa9glages.txt"), "R\xc3\xa9GLAGES.TXT") << "a-z only";
}

std::string failure;
// Unlike the handler that options.h describes, this one returns, so the test can go on and look at
// both the message and the false result.
void note_failure(const std::string& why)
{
    failure = why;
}

TEST(CommonOptions, ValuesInEitherFormAndTheCodingsPassedOn)
{
    std::vector<std::string> words{"prog", "--encoding", "utf-8", "--charset=cp437", "--to=pdf", "--to"};
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must not grow or change while argv is
    // in use.
    for (std::string& w : words) argv.push_back(&w[0]);
    int argc = static_cast<int>(argv.size());
    char** args = argv.data();
    std::vector<std::string> passed;
    int i = 1;
    EXPECT_TRUE(common::take_coding(args[i], argc, args, &i, &passed, note_failure));
    // i is left on the value, not behind it: a caller's loop steps past it with its own increment.
    EXPECT_EQ(i, 2) << "the value taken";
    i = 3;
    EXPECT_TRUE(common::take_coding(args[i], argc, args, &i, &passed, note_failure));
    EXPECT_EQ(passed, (std::vector<std::string>{"--encoding=utf-8", "--charset=cp437"}));
    std::string value;
    i = 4;
    // "--to=pdf" is no coding option, so take_coding leaves i and passed alone and the same word
    // can be tried again below.
    EXPECT_FALSE(common::take_coding(args[i], argc, args, &i, &passed, note_failure));
    // "--t" is only the beginning of "--to"; a match on the bare prefix would wrongly take it.
    EXPECT_FALSE(common::take_value(args[i], "--t", argc, args, &i, &value, note_failure));
    EXPECT_TRUE(common::take_value(args[i], "--to", argc, args, &i, &value, note_failure));
    EXPECT_EQ(value, "pdf");
    // Word 5 is the last: i + 1 equals argc, so there is no value to take and the failure is
    // noted.
    i = 5;
    EXPECT_FALSE(common::take_value(args[i], "--to", argc, args, &i, &value, note_failure));
    EXPECT_EQ(failure, "--to needs a value");
}

}  // namespace
