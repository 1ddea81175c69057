// The output sink's rules, the destination marks and the page range option.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/output.h"
#include "base/params.h"
#include "driver/driver.h"
#include "format/format.h"
#include "platform/platform.h"
#include "platform/taps.h"
#include "tests/unit/test_files.h"

namespace {

// Runs each test in a fresh temporary folder with standard output caught
// in the file "stdout" there.
class OutputSink : public ::testing::Test {
protected:
    // Descriptor 1 itself is swapped for the file, so bytes written straight to it are caught as
    // well as stdio text. The change of folder comes first, which puts "stdout" and every other
    // relative name a test uses into the temporary folder.
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array.
        char tmpl[] = "/tmp/kelvo-unit-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(getcwd(old_cwd, sizeof old_cwd), old_cwd);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        // Text still held by stdio would otherwise land in the caught file later.
        std::fflush(stdout);
        saved_out = dup(1);
        int fd = open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        close(fd);
        reset_formatter();
        unsetenv("KELVO_PRINTER");
    }
    // The console buffer is flushed while descriptor 1 still points to the file; after dup2 its
    // bytes would appear on the real output. The old folder is restored before the temporary one
    // is removed.
    void TearDown() override
    {
        console_flush();
        dup2(saved_out, 1);
        close(saved_out);
        console_reset();
        files_reset();
        reset_formatter();
        ASSERT_EQ(chdir(old_cwd), 0);
        remove_temp_dir(dir);
    }
    // Flushes first because sent bytes may still sit in the console buffer. The result is
    // everything since SetUp, not just what is new since the last call.
    std::string console_text()
    {
        console_flush();
        return read_raw("stdout");
    }
    void send(const std::string& bytes)
    {
        for (char b : bytes)
            outch(static_cast<unsigned char>(b));
    }
    std::string dir;
    char old_cwd[4096];
    int saved_out = -1;
};

TEST_F(OutputSink, WithoutMarksTheConsoleShowsCarriageReturnBeforeLineFeed)
{
    // The line feed after "a" gains a carriage return. The "\r\n" gains one too, although a
    // carriage return was just sent, and the three carriage returns after the form feed shrink to
    // one.
    send("a\n\r\n\f\r\r\rb");
    EXPECT_EQ(console_text(), "a\r\n\r\r\n\f\rb");
}

// Runs go into the console buffer whole: across the buffer's end they must
// come out as the same bytes sent one at a time.
TEST_F(OutputSink, RunsReachTheConsoleAsSingleBytesDo)
{
    std::string run, shown;
    // Pieces of 7 bytes, about three buffers in all. Every fifth piece ends in a line feed, which
    // takes two bytes on the console.
    for (int i = 0; i < 3 * CONSOLE_BUF_SIZE / 7; i++)
        run += "abcdef" + std::string(i % 5 == 0 ? "\n" : "g");
    for (char b : run)
        shown += b == '\n' ? std::string("\r\n") : std::string(1, b);
    // One byte ahead of the run keeps it from starting at the beginning of the buffer.
    send("x");
    // The first five bytes, "abcde", take the outch_run route and the rest goes directly to the
    // console; the two must join without a seam.
    outch_run(reinterpret_cast<const unsigned char*>(run.data()), 5);
    console_put_run(reinterpret_cast<const unsigned char*>(run.data()) + 5, static_cast<int>(run.size() - 5));
    outch_run(reinterpret_cast<const unsigned char*>("yz"), 2);
    send("\r");
    EXPECT_EQ(console_text(), "x" + shown + "yz\r");
    EXPECT_EQ(last_byte_sent(), 13);
}

// A run with bytes that stand for characters goes out as those bytes sent
// one at a time: ASCII on both sides of them, within and across blocks of
// eight and sixteen, few or many of them in a block, and a high byte that
// stands for itself; with and without a byte
// that the charset lacks (sent as the stand-in).
TEST_F(OutputSink, RunsOfMappedBytesReachTheConsoleAsSingleBytesDo)
{
    for (bool stand_in : {false, true}) {
        auto map = [stand_in] {
            set_byte_output(0x80, reinterpret_cast<const unsigned char*>("\xCE\xB1"), 2, 0x3B1,
                            "utf-8");
            set_byte_output(0x81, reinterpret_cast<const unsigned char*>("\xE2\x80\x94"), 3, 0x2014,
                            "utf-8");
            if (stand_in)
                set_byte_output(0x82, nullptr, 0, 0x3B2, "latin-1", false);
        };
        const std::string pieces[] = {"abcdefghij", "\x80", "\x81", " ", "\x90", "\n",
                                      stand_in ? "xy\x82" : "xy"};
        const std::string dense[] = {"\x81\x80\x90\x80\x81\x80", "ab", "\x80\x80\x81\x80\x80"};
        std::string run;
        for (int i = 0; i < 3000; i++)
            run += pieces[(i * 3 + i / 7) % 7];
        for (int i = 0; i < 500; i++)
            run += dense[(i + i / 5) % 3];
        reset_formatter();
        map();
        send(run);
        std::string one_by_one = console_text();
        reset_formatter();
        map();
        outch_run(reinterpret_cast<const unsigned char*>(run.data()), static_cast<int>(run.size()));
        std::string all = console_text();
        ASSERT_EQ(all.size(), 2 * one_by_one.size());
        EXPECT_EQ(all.substr(one_by_one.size()), one_by_one);
        std::string xy = stand_in ? "xy?" : "xy";
        EXPECT_NE(one_by_one.find(xy + "\xE2\x80\x94\r\n\xCE\xB1\x90"), std::string::npos);
        console_flush();
        ASSERT_EQ(ftruncate(1, 0), 0);
        ASSERT_EQ(lseek(1, 0, SEEK_SET), 0);
    }
}

TEST_F(OutputSink, SuppressedPagesSendNothingAndTheRuleGoesOnFromTheLastByteSent)
{
    send("a\r");
    suppress_output(true);
    send("x\r\n");
    suppress_output(false);
    // The last byte really sent is the "\r" after "a", so this leading "\r" is a repeat and is
    // dropped. If the suppressed "\n" counted, the result would be "a\r\rb\r".
    send("\rb\r");
    EXPECT_EQ(console_text(), "a\rb\r");
    EXPECT_EQ(last_byte_sent(), 13);
}

TEST_F(OutputSink, FileConsoleAndPrinterTogether)
{
    setenv("KELVO_PRINTER", "printer.out", 1);
    // The third argument carries three marks: "+" for the console, ")" for the printer and "&" for
    // the file, whose name is the rest. The mark and the argument after it both leave the list, so
    // argc falls from 4 to 2.
    char* argv[] = {const_cast<char*>("kelvo"), const_cast<char*>("a.txt"),
                    const_cast<char*>("+)&out.lst"), const_cast<char*>("c.txt"), nullptr};
    int argc = 4;
    scan_destinations(&argc, argv);
    EXPECT_EQ(argc, 2);
    EXPECT_EQ(argv[2], nullptr);
    EXPECT_TRUE(destinations.file && destinations.console && destinations.printer);
    // The doubled carriage return shrinks to one for all three. The printer then gets "a\r\nb\n",
    // the file adds a carriage return only where none precedes the line feed, and the console adds
    // one to both line feeds.
    send("a\r\r\nb\n");
    suppress_output(true);
    send("lost");
    close_output();
    console_reset();   // the end of the run: the printer's file takes its name
    EXPECT_EQ(read_raw("out.lst"), "a\r\nb\r\n\x1a") << "one byte 26, even when suppressed";
    EXPECT_EQ(read_raw("printer.out"), "a\r\nb\n") << "the printer gets the bytes unchanged";
    EXPECT_EQ(console_text(), "a\r\r\nb\r\n");
}

TEST_F(OutputSink, MarksAreReadUpToTheFirstOtherCharacter)
{
    struct Case {
        const char* mark;
        bool file, console, printer;
    } cases[] = {
        {"+b.txt", false, true, false},
        {"++", false, true, false},
        {"x+", false, false, false},   // no mark: an ordinary argument
        {"&o.lst+", true, false, false},
    };
    // The destinations must be set afresh by each scan: "x+" expects no console although "++"
    // before it asked for one.
    for (const Case& c : cases) {
        char* argv[] = {const_cast<char*>("kelvo"), const_cast<char*>("a.txt"),
                        const_cast<char*>(c.mark), const_cast<char*>("c.txt"), nullptr};
        int argc = 4;
        scan_destinations(&argc, argv);
        bool ordinary = !c.file && !c.console && !c.printer;
        EXPECT_EQ(argc, ordinary ? 4 : 2) << c.mark;
        EXPECT_EQ(destinations.file, c.file) << c.mark;
        EXPECT_EQ(destinations.console, c.console) << c.mark;
        EXPECT_EQ(destinations.printer, c.printer) << c.mark;
        // Closing the file directly, not through close_output, leaves it without the final byte
        // 26, so it reads as empty below.
        if (destinations.file)
            file_close(destinations.outfile);
    }
    EXPECT_EQ(read_raw("o.lst+"), "") << "the whole rest of the argument names the file";
}

void tap(unsigned char b);
// Kept outside the test because the tap is a plain function with no argument for a context.
std::string tapped;
void tap(unsigned char b)
{
    tapped += static_cast<char>(b);
}

TEST_F(OutputSink, TheTapTakesTheBytesInsteadOfTheDestinations)
{
    tapped.clear();
    // The tap sees bytes after repeated carriage returns are merged but before the console's extra
    // one is added: "a\r\r\n" arrives as "a\r\n". It is removed again before the checks, as it
    // would swallow later tests' output.
    set_output_tap(tap);
    send("a\r\r\n");
    set_output_tap(nullptr);
    EXPECT_EQ(tapped, "a\r\n");
    EXPECT_EQ(console_text(), "");
}

void run_tap(const unsigned char* bytes, int n);
std::vector<std::string> tapped_runs;
void run_tap(const unsigned char* bytes, int n)
{
    tapped_runs.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
}

// Beside the byte tap, a tap for runs takes each run whole, its mapped
// bytes as they are sent; single bytes still take the byte tap, and the
// rule of carriage returns goes on from a run's last byte.
TEST_F(OutputSink, TheRunTapTakesEachRunWhole)
{
    tapped.clear();
    tapped_runs.clear();
    set_byte_output(0x80, reinterpret_cast<const unsigned char*>("\xCE\xB1"), 2, 0x3B1, "utf-8");
    set_output_tap(tap);
    set_output_run_tap(run_tap);
    send("\r");
    outch_run(reinterpret_cast<const unsigned char*>("bcd"), 3);
    outch_run(reinterpret_cast<const unsigned char*>("x\x80y"), 3);
    send("\r\r");
    set_output_run_tap(nullptr);
    set_output_tap(nullptr);
    EXPECT_EQ(tapped_runs, (std::vector<std::string>{"bcd", "x\xCE\xB1y"}));
    EXPECT_EQ(tapped, "\r\r");
    EXPECT_EQ(console_text(), "");
}

void note_message(void*, const char* fmt, const char* text);
std::vector<std::string> messages_told;
void note_message(void*, const char*, const char* text)
{
    messages_told.emplace_back(text);
}

// Dropped output reaches neither the taps nor a destination by any of the
// sink's ways; a byte that the charset lacks is still told once, and from
// then on the bytes go to the taps again, as they did before.
TEST_F(OutputSink, DroppedOutputIsTakenByNothingButTheStandInIsStillTold)
{
    const auto* run = reinterpret_cast<const unsigned char*>("cd\x80");
    tapped.clear();
    tapped_runs.clear();
    messages_told.clear();
    set_byte_output(0x80, reinterpret_cast<const unsigned char*>("\xCE\xB1"), 2, 0x3B1, "utf-8");
    set_output_tap(tap);
    set_output_run_tap(run_tap);
    set_message_tap(note_message);
    set_output_dropped(true);
    auto every_way = [run] {
        outch('a');
        outch(0x80);
        outch_code(13);
        outch_run(run, 3);
        outch_run_cr(run, 2);
        outch_blanks(70);
        outch_line_feeds(2);
    };
    every_way();
    EXPECT_EQ(tapped, "");
    EXPECT_TRUE(tapped_runs.empty());
    set_byte_output(0x81, nullptr, 0, 0x3B2, "latin-1", false);
    every_way();
    outch(0x81);
    outch(0x81);
    set_output_dropped(false);
    set_message_tap(nullptr);
    set_output_run_tap(nullptr);
    set_output_tap(nullptr);
    EXPECT_EQ(messages_told.size(), 1u);
    EXPECT_EQ(tapped.substr(tapped.size() - 2), "??");
    EXPECT_FALSE(tapped_runs.empty());
    EXPECT_EQ(console_text(), "");
}

// The line ends of outch_line_feeds and the carriage return of
// outch_run_cr give the bytes that single calls of outch give: into the
// output file alone, where they are stored at once (across the edge of its
// buffer too), and to the console; behind a carriage return or another byte.
TEST_F(OutputSink, LineEndsAndRunsWithACarriageReturnAsSingleBytes)
{
    struct Step {
        int before_edge;   // the run ends this many bytes before a buffer's edge
        bool cr;           // a carriage return behind the run
        int feeds;         // then line ends
    };
    const Step steps[] = {{0, true, 1},   {0, false, 1},  {1, true, 1},  {1, false, 2},
                          {3, true, 40},  {2, false, 17}, {-5, true, 0}, {0, true, 0},
                          {0, true, 1},   {30, true, 33}, {0, false, 0}, {7, true, 16}};
    struct stat folder;   // the output file's buffer is at most the block size of its folder
    ASSERT_EQ(stat(".", &folder), 0);
    const int edge = folder.st_blksize > 0 && folder.st_blksize < STREAM_BUF_SIZE
                         ? static_cast<int>(folder.st_blksize) : STREAM_BUF_SIZE;
    auto through = [&](bool file, bool single) {
        reset_output();
        if (file)
            select_output_file("out.lst", file_open_output("out.lst"));
        else
            select_console();
        size_t stored = 0;
        for (const Step& s : steps) {
            int len = edge - static_cast<int>(stored % static_cast<size_t>(edge)) - s.before_edge;
            std::string run(static_cast<size_t>(len > 0 ? len : len + edge), 'a');
            const auto* p = reinterpret_cast<const unsigned char*>(run.data());
            if (single) {
                send(run + (s.cr ? "\r" : ""));
                for (int i = 0; i < s.feeds; i++) send("\r\n");
            } else {
                (s.cr ? outch_run_cr : outch_run)(p, static_cast<int>(run.size()));
                outch_line_feeds(s.feeds);
            }
            stored += run.size() + (s.cr ? 1 : 0) + static_cast<size_t>(2 * s.feeds) -
                      (s.cr && s.feeds > 0 ? 1 : 0);
        }
        unsigned char last = last_byte_sent();
        if (!file) {
            std::string shown = console_text();
            console_flush();
            EXPECT_EQ(ftruncate(1, 0), 0);
            EXPECT_EQ(lseek(1, 0, SEEK_SET), 0);
            return shown + static_cast<char>(last);
        }
        close_output();
        return read_raw("out.lst") + static_cast<char>(last);
    };
    for (bool file : {true, false}) {
        SCOPED_TRACE(file ? "the output file" : "the console");
        std::string single = through(file, true);
        EXPECT_EQ(through(file, false), single);
        if (file) {
            EXPECT_EQ(single.find("\r\r"), std::string::npos);
        }
    }
}

TEST(PageRange, TheOptionText)
{
    // Without a dash the last page copies the first, so even "" gives 1 to 1. Reading stops at a
    // character that is no digit: "12x-3" never reaches its dash and gives 12 to 12. A zero leaves
    // its end as it was, and 40000 wraps in 16 bits to 40000 - 65536 = -25536.
    struct Case {
        const char* text;
        int16_t first, last;
    } cases[] = {
        {"5", 5, 5},     {"5-9", 5, 9},       {"-9", 1, 9},    {"5-", 5, 30000},
        {"", 1, 1},      {"0-0", 1, 30000},   {"12x-3", 12, 12}, {"3-4x", 3, 4},
        {"40000", -25536, -25536},
    };
    for (const Case& c : cases) {
        // Both ends are preset for each case, since a text may leave either of them untouched.
        params_for_tests().first_page = 1;
        params_for_tests().last_page = 30000;
        set_page_range(c.text);
        EXPECT_EQ(params_for_tests().first_page, c.first) << "-O" << c.text;
        EXPECT_EQ(params_for_tests().last_page, c.last) << "-O" << c.text;
    }
    params_for_tests().first_page = 1;
    params_for_tests().last_page = 30000;
    // The range is now 5 to 5; "-9" then moves only the last page, giving 5 to 9.
    set_page_range("5");
    set_page_range("-9");
    EXPECT_EQ(params_for_tests().first_page, 5);
    EXPECT_EQ(params_for_tests().last_page, 9) << "a second range keeps the end it does not name";
}

}  // namespace
