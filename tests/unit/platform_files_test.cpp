// Text-mode files, names that ignore case, write errors, standard input and one run.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "tests/unit/test_files.h"

namespace {

// Everything file_getc delivers up to the end, the end shown as "|".
std::string read_all(int h)
{
    std::string out;
    for (int c; (c = file_getc(h)) != -1;)
        out += static_cast<char>(c);
    // The end has to be lasting: a second call after the first -1 must give -1 again.
    out += file_getc(h) == -1 ? "|" : "<more after the end>";
    return out;
}

class PlatformFiles : public ::testing::Test {
protected:
    void SetUp() override { dir = make_temp_dir(); }
    void TearDown() override
    {
        // Also reached after a failed ASSERT, when the stream of the current case may still be
        // open.
        files_reset();
        remove_temp_dir(dir);
    }
    std::string dir;
};

TEST_F(PlatformFiles, ReadingFoldsLineEndsAndStopsAtByte26)
{
    // A carriage return is dropped only when a line feed follows directly, so "a\r\r\nb" keeps the
    // first of its two. With 8191 letters the carriage return is byte 8192, the last of one fill,
    // and its line feed opens the next; 65535 does the same for a fill of 65536. The literal
    // "\x1a" "cd" is in two parts because c and d would count as hex digits.
    struct Case {
        std::string stored, delivered;
    } cases[] = {
        {"ab\r\ncd\n", "ab\ncd\n|"},
        {"a\rb", "a\rb|"},
        {"a\r", "a\r|"},
        {"a\r\r\nb", "a\r\nb|"},
        {"ab\x1a" "cd\r\n", "ab|"},
        {"\r\x1a\n", "\r|"},
        {"\xc1\xff\x01", "\xc1\xff\x01|"},
        {"", "|"},
        // the line end split across two buffer fills
        {std::string(8191, 'x') + "\r\nz", std::string(8191, 'x') + "\nz|"},
        // the same across the fills of a large read buffer, and the byte 26 behind one
        {std::string(65535, 'x') + "\r\nz", std::string(65535, 'x') + "\nz|"},
        {std::string(70000, 'x') + "\x1a" "y", std::string(70000, 'x') + "|"},
    };
    for (const Case& c : cases) {
        std::string path = dir + "/in.txt";
        write_raw(path, c.stored);
        int h = file_open_read(path.c_str());
        ASSERT_GE(h, 0);
        EXPECT_EQ(read_all(h), c.delivered) << "stored: " << c.stored.substr(0, 20);
        EXPECT_TRUE(file_close(h));
    }
}

// How many bytes one read of the file has taken: file_peek at its start.
int first_read(int h)
{
    const unsigned char* bytes;
    // Only the count matters here; the pointer is filled in and ignored. The stream does not move,
    // so the caller may ask twice.
    return file_peek(h, &bytes);
}

TEST_F(PlatformFiles, AFileTheRunWritesIsReadABlockAtATimeAndAnyOtherRegularOneInLargeReads)
{
    std::string path = dir + "/big.txt";
    write_raw(path, std::string(200000, 'a'));
    int h = file_open_read(path.c_str());
    ASSERT_GE(h, 0);
    EXPECT_GT(first_read(h), 8192);
    EXPECT_TRUE(file_close(h));

    std::string written = dir + "/written.txt";
    int w = file_open_write(written.c_str());
    ASSERT_GE(w, 0);
    // The writer stays open while the file is opened for reading below, which is what makes it a
    // file the run writes. 100000 bytes are far more than one block, so a small first read is not
    // due to a short file.
    for (int i = 0; i < 100000; i++)
        file_putc(w, 'b');
    int r = file_open_read(written.c_str());
    ASSERT_GE(r, 0);
    EXPECT_LE(first_read(r), 8192);
    // An empty or failed read would pass the upper limit as well, so this rules it out.
    EXPECT_GT(first_read(r), 0);
    EXPECT_TRUE(file_close(r));
    EXPECT_TRUE(file_close(w));
}

TEST_F(PlatformFiles, WritingStoresALoneLineFeedWithCarriageReturn)
{
    // A line feed gets a carriage return only if the byte before it is not one already: "\r\r\n"
    // stays as it is, while in "\rx\n" the x stands between and one is added. Byte 26 is stored
    // like any other.
    struct Case {
        std::string written, stored;
    } cases[] = {
        {"a\nb", "a\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"\n\n", "\r\n\r\n"},
        {"\r\r\n", "\r\r\n"},
        {"\rx\n", "\rx\r\n"},
        {"\x1a\xff", "\x1a\xff"},
    };
    for (const Case& c : cases) {
        std::string path = dir + "/out.txt";
        int h = file_open_write(path.c_str());
        ASSERT_GE(h, 0);
        for (char b : c.written)
            EXPECT_TRUE(file_putc(h, static_cast<unsigned char>(b)));
        EXPECT_TRUE(file_close(h));
        EXPECT_EQ(read_raw(path), c.stored);
    }
}

TEST_F(PlatformFiles, NamesIgnoreTheCaseOfLettersWhenNotFoundAsWritten)
{
    ASSERT_EQ(mkdir((dir + "/Sub").c_str(), 0755), 0);
    write_raw(dir + "/Sub/notes.txt", "lower");
    // The two names differ only in case, so the file system has to keep them apart. Notes.TXT
    // matches both, and the capital N (0x4E) sorts before n (0x6E), so NOTES.txt is taken.
    write_raw(dir + "/Sub/NOTES.txt", "upper");
    struct Case {
        const char* name;
        const char* delivered;
    } cases[] = {
        {"/Sub/notes.txt", "lower|"},   // exists as written
        {"/sub/Notes.TXT", "upper|"},   // first match in byte order
        {"/SUB/NOTES.txt", "upper|"},
        {"/Sub/other.txt", nullptr},
        {"/Other/notes.txt", nullptr},
        {"/Sub", nullptr},              // a folder cannot be opened
        {"/sub/", nullptr},
    };
    for (const Case& c : cases) {
        int h = file_open_read((dir + c.name).c_str());
        if (c.delivered == nullptr) {
            EXPECT_EQ(h, -1) << c.name;
            continue;
        }
        ASSERT_GE(h, 0) << c.name;
        EXPECT_EQ(read_all(h), c.delivered) << c.name;
        file_close(h);
    }
    EXPECT_EQ(file_open_read(""), -1);
}

TEST_F(PlatformFiles, WritingResolvesFoldersAndCreatesTheLastNameAsWritten)
{
    ASSERT_EQ(mkdir((dir + "/Sub").c_str(), 0755), 0);
    write_raw(dir + "/Sub/Old.txt", "old contents");
    // The existing file is found despite its case and emptied, so its twelve bytes give way to the
    // single n.
    int h = file_open_write((dir + "/SUB/OLD.TXT").c_str());
    ASSERT_GE(h, 0);
    file_putc(h, 'n');
    EXPECT_TRUE(file_close(h));
    EXPECT_EQ(read_raw(dir + "/Sub/Old.txt"), "n");

    // The folder is matched to Sub, but the last name matches nothing and keeps the spelling given
    // here.
    h = file_open_write((dir + "/sub/New.Txt").c_str());
    ASSERT_GE(h, 0);
    EXPECT_TRUE(file_close(h));
    EXPECT_EQ(read_raw(dir + "/Sub/New.Txt"), "");

    // A folder that is not there is not created on the way.
    EXPECT_EQ(file_open_write((dir + "/Missing/x.txt").c_str()), -1);
    EXPECT_EQ(file_open_write((dir + "/Sub").c_str()), -1);
    EXPECT_EQ(file_open_write(""), -1);
}

// The size of the new file written beside in dir (the one named kelvo-...), or -1.
long beside_size(const std::string& dir)
{
    // Stays -1 when there is no such file, which tells that case from a file still empty, whose
    // size is 0.
    long size = -1;
    DIR* d = opendir(dir.c_str());
    for (struct dirent* e; d != nullptr && (e = readdir(d)) != nullptr;) {
        struct stat st;
        const std::string name = e->d_name;
        if (name.rfind("kelvo-", 0) == 0 && stat((dir + "/" + name).c_str(), &st) == 0)
            size = static_cast<long>(st.st_size);
    }
    if (d != nullptr)
        closedir(d);
    return size;
}

// The output file holds the blocks it has filled, but writes them before
// anything that could show them: another stream's byte, a message, an open.
TEST_F(PlatformFiles, AFileWrittenBesideWritesItsBlocksBeforeAnythingElseShows)
{
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    // The block is the folder's preferred size, but never more than 8192.
    const long block = st.st_blksize < 8192 ? static_cast<long>(st.st_blksize) : 8192;
    const std::string other = dir + "/other.txt";
    struct Step {
        const char* what;
        // Plain function pointers suffice, as the lambdas capture nothing; each takes both
        // arguments and uses the one it needs.
        void (*show)(const std::string& other, int h);
    } const steps[] = {
        {"a byte to another stream", [](const std::string&, int h) { file_putc(h, 'y'); }},
        {"a message", [](const std::string&, int) { msg("%s", ""); }},
        {"an open", [](const std::string& name, int) { file_close(file_open_read(name.c_str())); }},
    };
    for (const Step& step : steps) {
        // Opened before the output gets its bytes, since an open is itself one of the things that
        // make the held blocks go out.
        int h = file_open_write(other.c_str());
        int out = file_open_output((dir + "/out.txt").c_str());
        ASSERT_GE(out, 0);
        // With a block of 4096 this is 12298 bytes: three full blocks of 12288 together, and 10
        // bytes in a fourth that is not full and so does not show in the size below.
        for (long i = 0; i < 3 * block + 10; i++)
            ASSERT_TRUE(file_putc(out, 'x'));
        EXPECT_EQ(beside_size(dir), 0) << step.what << ": the blocks are held";
        step.show(other, h);
        EXPECT_EQ(beside_size(dir), 3 * block) << step.what;
        EXPECT_TRUE(file_close(out));
        EXPECT_TRUE(file_close(h));
    }
}

TEST(PlatformWriteErrors, AFullDeviceFailsAtTheCloseOrAtABufferFlush)
{
    // The device opens normally and refuses every write for lack of space, so the error cannot
    // show until the buffer is written out.
    int h = file_open_write("/dev/full");
    ASSERT_GE(h, 0);
    for (int i = 0; i < 100; i++)
        EXPECT_TRUE(file_putc(h, 'x')) << "byte " << i << " still fits the buffer";
    EXPECT_FALSE(file_close(h));

    h = file_open_write("/dev/full");
    ASSERT_GE(h, 0);
    int written = 0;
    // The limit of 20000 ends the loop should no error ever come. The count is of bytes accepted
    // before the failing flush, so it is bounded by the buffer's size.
    while (written < 20000 && file_putc(h, 'x'))
        written++;
    EXPECT_GE(written, 512);
    EXPECT_LE(written, 8192);
    EXPECT_FALSE(file_putc(h, 'x')) << "the failure stays";
    EXPECT_FALSE(file_close(h));
}

TEST(PlatformWriteErrors, BadHandlesAreRefused)
{
    EXPECT_EQ(file_getc(-1), -1);
    EXPECT_FALSE(file_putc(-1, 'a'));
    EXPECT_FALSE(file_close(-1));
    EXPECT_FALSE(file_close(9999));
}

// Standard input taken from a file for the length of one test.
class PlatformStdin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A folder, in spite of the name: it holds the files stdin and stdout that stand in for
        // the descriptors.
        path = make_temp_dir();
        saved_in = dup(0);
        saved_out = dup(1);
    }
    void TearDown() override
    {
        // What the console still holds must go out before descriptor 1 is put back, or it would
        // land in the real output.
        console_flush();
        dup2(saved_in, 0);
        dup2(saved_out, 1);
        close(saved_in);
        close(saved_out);
        console_reset();
        remove_temp_dir(path);
    }
    void give_stdin(const std::string& bytes)
    {
        write_raw(path + "/stdin", bytes);
        int fd = open((path + "/stdin").c_str(), O_RDONLY);
        dup2(fd, 0);
        close(fd);
        // Drops what was read or noted from the previous input; a second give_stdin in one test
        // would otherwise meet its end.
        console_reset();
    }
    void catch_stdout()
    {
        // Text that stdio still holds for the real output would otherwise be written into the
        // file.
        std::fflush(stdout);
        int fd = open((path + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        close(fd);
    }
    std::string caught()
    {
        console_flush();
        // The file is read from its start each time, so a second call returns the earlier output
        // too.
        return read_raw(path + "/stdout");
    }
    std::string read_stdin()
    {
        std::string out;
        for (int c; (c = stdin_getc()) != -1;)
            out += static_cast<char>(c);
        return out;
    }
    std::string path;
    int saved_in = -1, saved_out = -1;
};

TEST_F(PlatformStdin, TextModeAndTheEndOfInput)
{
    give_stdin("ab\r\ncd\ref");
    EXPECT_EQ(read_stdin(), "ab\ncd\ref");
    stdin_clear_eof();
    EXPECT_EQ(stdin_getc(), -1) << "a file at its end answers with its end at once";

    give_stdin("x\x1ay");
    EXPECT_EQ(read_stdin(), "x");
    stdin_clear_eof();
    EXPECT_EQ(stdin_getc(), -1) << "the byte 26 ends standard input for good";
}

TEST_F(PlatformStdin, PauseRingsReadsOneKeyAndEchoesIt)
{
    give_stdin("kz");
    catch_stdout();
    console_put('a');
    pause_for_key();
    // The waiting a comes out first, then the bell (byte 7), then the echo of the key.
    EXPECT_EQ(caught(), "a\x07k");
    EXPECT_EQ(stdin_getc(), 'z');
    EXPECT_EQ(stdin_getc(), -1);
    pause_for_key();
    EXPECT_EQ(caught(), "a\x07k\x07") << "no wait and no echo at the end of input";
}

// Bodies for plat_run.
int opened = -1;

int body_exits(int, char**)
{
    opened = file_open_write("/dev/null");
    console_put('x');
    // Does not come back, which is why the function has no return statement.
    plat_exit(3);
}

int body_returns(int argc, char**)
{
    return argc;
}

TEST_F(PlatformStdin, PlatExitEndsTheRunAndEveryStreamIsClosed)
{
    catch_stdout();
    EXPECT_EQ(plat_run(body_exits, 0, nullptr), 3);
    EXPECT_EQ(caught(), "x") << "the console is flushed at the end";
    // The handle number is kept in opened beyond the run, and the stream behind it has to refuse
    // the byte.
    EXPECT_FALSE(file_putc(opened, 'a')) << "the stream was closed";
    // A body that simply returns gives its value as the status; the 7 passed as argc comes back
    // through body_returns.
    EXPECT_EQ(plat_run(body_returns, 7, nullptr), 7);
}

}  // namespace
