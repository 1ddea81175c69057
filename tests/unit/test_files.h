// Files, folders and standard input for the unit tests.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"

// A fresh folder of its own under /tmp.
inline std::string make_temp_dir()
{
    char tmpl[] = "/tmp/kelvo-unit-XXXXXX";
    const char* d = mkdtemp(tmpl);
    EXPECT_NE(d, nullptr);
    return d != nullptr ? d : "/tmp";
}

inline void write_raw(const std::string& path, const std::string& bytes)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// The whole file, or "<missing>" when it cannot be opened.
inline std::string read_raw(const std::string& path)
{
    std::string out;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return "<missing>";
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    close(fd);
    return out;
}

// Writes a file in the test temporary folder; tests run in parallel
// processes, so each process gets files of its own.
inline std::string write_temp(const std::string& name, const std::string& bytes)
{
    std::string path = testing::TempDir() + name + "_" + std::to_string(getpid());
    write_raw(path, bytes);
    return path;
}

// Makes the given bytes the standard input.
inline void feed_stdin(const std::string& bytes)
{
    std::string path = write_temp("kelvo_stdin", bytes);
    int fd = open(path.c_str(), O_RDONLY);
    dup2(fd, 0);
    close(fd);
    plat_run(+[](int, char**) { return 0; }, 0, nullptr);   // forgets what was buffered
}
