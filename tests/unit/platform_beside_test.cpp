// Writing beside a file being read, and telling whether two names are one file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "tests/unit/test_files.h"

namespace {

class PlatformBeside : public ::testing::Test {
protected:
    void SetUp() override { dir = make_temp_dir(); }
    void TearDown() override
    {
        files_reset();
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    int entries() const
    {
        int n = 0;
        DIR* d = opendir(dir.c_str());
        for (struct dirent* e = readdir(d); e != nullptr; e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
        return n;
    }
    std::string dir;
};

TEST_F(PlatformBeside, ReaderKeepsTheOldBytesAndTheNewFileTakesTheNameAtTheClose)
{
    std::string old_bytes(3 * STREAM_BUF_SIZE + 17, 'o');
    std::string path = dir + "/doc.txt";
    write_raw(path, old_bytes);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    int r = file_open_read(path.c_str());
    ASSERT_GE(r, 0);
    EXPECT_EQ(file_getc(r), 'o');
    EXPECT_TRUE(file_is_being_read((dir + "/DOC.TXT").c_str()));
    EXPECT_FALSE(file_is_being_read((dir + "/other.txt").c_str()));

    int w = file_open_write_beside((dir + "/DOC.TXT").c_str());
    ASSERT_GE(w, 0);
    for (char c : std::string("new\n"))
        file_putc(w, static_cast<unsigned char>(c));
    EXPECT_EQ(read_raw(path), old_bytes);   // nothing changes before the close
    std::string rest;
    for (int c; (c = file_getc(r)) != -1;)
        rest += static_cast<char>(c);
    EXPECT_EQ(rest.size(), old_bytes.size() - 1);

    EXPECT_TRUE(file_close(w));
    EXPECT_EQ(read_raw(path), "new\r\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), 1);   // no new file left behind
    file_close(r);
}

TEST_F(PlatformBeside, SameFileComparesWhatTheNamesOpen)
{
    write_raw(dir + "/self.txt", "x");
    write_raw(dir + "/other.txt", "x");
    struct Case {
        std::string written, read;
        bool same;
    } cases[] = {
        {"/self.txt", "/self.txt", true},
        {"/./self.txt", "/SELF.TXT", true},     // another spelling, case ignored
        {"/SELF.TXT", "/self.txt", true},
        {"/other.txt", "/self.txt", false},
        {"/missing.txt", "/missing.txt", false}, // nothing there yet
    };
    for (const Case& c : cases)
        EXPECT_EQ(same_file((dir + c.written).c_str(), (dir + c.read).c_str()), c.same)
            << c.written << " / " << c.read;
}

}  // namespace
