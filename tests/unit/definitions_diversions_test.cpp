// Diversions whose close fails: the stream stays recorded as open but is dead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "base/output.h"
#include "base/params.h"
#include "commands/commands.h"
#include "definitions/definitions.h"
#include "driver/driver.h"
#include "input/input.h"
#include "platform/platform.h"
#include "tests/unit/test_lines.h"

namespace {

// A body run by plat_run gets only argc and argv, so the path goes in and the results come out
// through these variables; the test checks them after the run.
std::string source_path;
std::string messages[3];
int closes[2];

// Opens the source afresh on each call, so that every diversion reads the same lines up to .ED.
// Clearing the pushback keeps unread characters from the next call.
int divert_lines(const char* command)
{
    set_infile(file_open_read(source_path.c_str()));
    std::strcpy(linebuf, command);
    divert(linebuf);
    close_source(infile);
    set_infile(-1);
    clear_pushback();
    return 0;
}

// /dev/full can be opened, but writing to it fails for lack of space, which shows here when the
// stream is closed. The list holds the name in upper case, so the lookups use that form.
int dead_stream_body(int, char**)
{
    testing::internal::CaptureStderr();
    divert_lines(".DI /dev/full\n");
    closes[0] = close_diversion(find_name("/DEV/FULL", diversion_list));
    messages[0] = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    divert_lines(".DI /dev/full\n");                 // still open: appended, no message
    closes[1] = close_diversion(find_name("/DEV/FULL", diversion_list));
    messages[1] = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    list_diversions();
    close_all_diversions();
    messages[2] = testing::internal::GetCapturedStderr();
    return 0;
}

TEST(DiversionClose, FailedCloseLeavesADeadOpenStream)
{
    // Skips the test on systems where the device cannot be opened.
    if (std::FILE* probe = std::fopen("/dev/full", "w"))
        std::fclose(probe);
    else
        GTEST_SKIP() << "no /dev/full here";
    reset_definitions();
    fill_stack(&params_for_tests().TC, 126);
    fill_stack(&params_for_tests().CF, 94);
    clear_pushback();
    source_path = testing::TempDir() + "kelvo_divert_source_" + std::to_string(getpid()) + ".txt";
    std::FILE* f = std::fopen(source_path.c_str(), "wb");
    // One line of text, then the command that ends the diversion.
    std::fputs("0123456789\n.ED\n", f);
    std::fclose(f);
    plat_run(dead_stream_body, 0, nullptr);
    EXPECT_EQ(closes[0], 1);
    EXPECT_EQ(closes[1], 1);
    EXPECT_EQ(messages[0], "closing /DEV/FULL ****bad close****\n");
    EXPECT_EQ(messages[1], "closing /DEV/FULL ****bad close****\n");
    // Each of the two rounds counts 12 characters and 1 line, so the totals go on after a failed
    // close. The entry still reads [open], and close_all_diversions tries it once more.
    EXPECT_EQ(messages[2], "Diversion files:\n/DEV/FULL: 24 characters, 2 lines [open]\n"
                           "-----------\nclosing /DEV/FULL ****bad close****\n");
}

}  // namespace
