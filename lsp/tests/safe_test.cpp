// The server's one bounded read of a file, and what a run in safe mode shows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "lsp/analysis.h"
#include "lsp/safe.h"
#include "lsp/sources.h"
#include "lsp/uri.h"

namespace klsp {
namespace {

// A fresh folder, removed at the end.
struct Folder {
    std::string path;
    Folder()
    {
        char name[] = "/tmp/kelvo-lsp-safe-XXXXXX";
        path = mkdtemp(name);
    }
    ~Folder() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string put(const std::string& name, const std::string& text) const
    {
        std::string p = path + "/" + name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
};

TEST(ReadSource, RegularFilesOnlyBoundedAndNeverWaiting)
{
    Folder f;
    std::string bytes;
    EXPECT_TRUE(read_source(f.put("a.txt", "Hello\n"), &bytes));
    EXPECT_EQ(bytes, "Hello\n");
    // A file larger than the bound: its first bytes.
    std::string big = f.path + "/big.txt";
    int fd = open(big.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(SOURCE_READ_MAX) + 100), 0);
    close(fd);
    EXPECT_TRUE(read_source(big, &bytes));
    EXPECT_EQ(bytes.size(), SOURCE_READ_MAX);
    // No writer on the FIFO: refused at once, not waited for.
    std::string fifo = f.path + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The server's own pipe, through a link: refused without reading it.
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    std::string own = f.path + "/own.txt";
    ASSERT_EQ(symlink(("/proc/self/fd/" + std::to_string(pipe_ends[1])).c_str(), own.c_str()), 0);
    for (const std::string& p : {fifo, own, std::string("/dev/zero"), std::string("/dev/urandom"),
                                 f.path, f.path + "/missing.txt"}) {
        bytes = "x";
        EXPECT_FALSE(read_source(p, &bytes)) << p;
        EXPECT_EQ(bytes, "") << p;
    }
    close(pipe_ends[0]);
    close(pipe_ends[1]);
}

TEST(SafeMode, InsideTheFolderOnTheResolvedPath)
{
    Folder f;
    std::string dir = normal_path(f.path + "/in", "/");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((f.path + "/inner").c_str(), 0700), 0);
    f.put("in/a.txt", "");
    f.put("secret.txt", "");
    ASSERT_EQ(symlink("../secret.txt", (dir + "/out.txt").c_str()), 0);
    ASSERT_EQ(symlink(dir.c_str(), (f.path + "/inner/to-in").c_str()), 0);
    ASSERT_EQ(symlink("a.txt", (dir + "/same.txt").c_str()), 0);
    struct Case {
        std::string path;
        bool inside;
    };
    const Case cases[] = {
        {dir + "/a.txt", true},      {dir + "/same.txt", true},     {dir + "/new.txt", true},
        {dir, true},                 {dir + "/../secret.txt", false}, {dir + "/out.txt", false},
        {f.path + "/secret.txt", false}, {"/etc/hostname", false},   {dir + "x/a.txt", false},
        {f.path + "/inner/to-in/a.txt", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inside_folder(c.path, dir), c.inside) << c.path;
}

// A real run, then the server's own confinement: nothing of the file outside
// the folder stays, whatever the run read.
TEST(SafeMode, ARunShowsNothingFromOutsideItsFolder)
{
    Folder f;
    ASSERT_EQ(mkdir((f.path + "/in").c_str(), 0700), 0);
    f.put("secret.txt", ".DS /secret/hunter2/\n.TI 5\n.XY password hunter2\n.DM OUT\nx\n.EM\n");
    const std::string text = ".SO ../secret.txt\n.DS /mine/yes/\n\\secret\\ \\mine\\\n";
    Documents docs;
    Document& d = docs.open(path_to_uri(normal_path(f.put("in/doc.txt", text), "/")), text, 1);
    Analysis a = analyse(d, docs, Settings{});
    auto names = [](const Analysis& run) {
        std::string all;
        for (const kc::Definition& x : run.outcome.definitions)
            all += x.name + " ";
        for (const kc::Reference& x : run.outcome.references)
            all += "\\" + x.name + " ";
        for (const kc::Diagnostic& x : run.outcome.diagnostics)
            all += x.message + " ";
        return all;
    };
    ASSERT_NE(names(a).find("hunter2"), std::string::npos) << "the fixture reads the secret";
    confine_to_folder(a);
    EXPECT_EQ(names(a).find("secret"), std::string::npos) << names(a);
    EXPECT_EQ(names(a).find("hunter2"), std::string::npos) << names(a);
    EXPECT_NE(names(a).find("mine"), std::string::npos) << names(a);
    for (const kc::FileOpened& file : a.outcome.files)   // the root stays, the .SO file is shut
        EXPECT_EQ(file.opened, !file.included) << file.name;
}

}   // namespace
}   // namespace klsp
