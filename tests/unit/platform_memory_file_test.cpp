// Files in memory: a reader from the start with a position of its own, which sees later writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "platform/memory_file.h"

namespace {

std::string read_some(int fd, size_t n)
{
    std::string s(n, '\0');
    ssize_t got = read(fd, &s[0], n);
    s.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return s;
}

TEST(MemoryFile, ReaderStartsAtTheBeginningAndSeesLaterWrites)
{
    int fd = memory_file_create("test");
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "first ", 6), 6);
    int reader = memory_file_reopen(fd);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(read_some(reader, 3), "fir");
    ASSERT_EQ(write(fd, "second", 6), 6);
    EXPECT_EQ(read_some(reader, 64), "st second");
    // A second reader has a position of its own, and neither moves the writer.
    int other = memory_file_reopen(reader);
    ASSERT_GE(other, 0);
    EXPECT_EQ(read_some(other, 5), "first");
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 12);
    // The reader reads only: a write through it fails.
    EXPECT_LT(write(reader, "x", 1), 0);
    close(other);
    close(reader);
    close(fd);
}

}  // namespace
