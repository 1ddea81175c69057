// Files, folders and standard input for the unit tests.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/limits.h"
#include "input/input.h"
#include "platform/platform.h"

// A fresh folder of its own under /tmp.
inline std::string make_temp_dir()
{
    char tmpl[] = "/tmp/kelvo-unit-XXXXXX";
    const char* d = mkdtemp(tmpl);
    EXPECT_NE(d, nullptr);
    return d != nullptr ? d : "/tmp";
}

// Removes a folder made by make_temp_dir, with everything in it.
inline void remove_temp_dir(const std::string& dir)
{
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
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

// Every line that get_line returns for a file with the given content.
inline std::vector<std::string> read_lines(const std::string& bytes)
{
    int h = file_open_read(write_temp("kelvo_lines", bytes).c_str());
    std::vector<std::string> lines;
    char buf[LINE_SIZE];
    clear_pushback();
    while (get_line(buf, h) != nullptr)
        lines.push_back(buf);
    close_source(h);
    return lines;
}

// Output bytes split into the rows of the sheet, carriage returns dropped.
inline std::vector<std::string> split_rows(const std::string& out)
{
    std::vector<std::string> r(1);
    for (char c : out) {
        if (c == '\n')
            r.emplace_back();
        else if (c != '\r')
            r.back() += c;
    }
    return r;
}
