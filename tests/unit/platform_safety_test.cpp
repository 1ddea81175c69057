// What a document may do to the files of its reader: the folders of a run, links, FIFOs, the modes and the budgets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/platform.h"
#include "platform/safety.h"
#include "tests/unit/test_files.h"

namespace {

// Each test in a fresh folder top/, with the run in top/doc/ and a file
// top/outside/secret.txt beside it; standard input empty, standard output
// and the message stream caught in top/.
class Confined : public ::testing::Test {
protected:
    void SetUp() override
    {
        top = make_temp_dir();
        ASSERT_EQ(mkdir((top + "/doc").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((top + "/outside").c_str(), 0755), 0);
        write_raw(top + "/outside/secret.txt", "SECRET\n");
        ASSERT_EQ(getcwd(old_cwd, sizeof old_cwd), old_cwd);
        ASSERT_EQ(chdir((top + "/doc").c_str()), 0);
        std::fflush(stderr);
        for (int fd = 0; fd < 3; fd++)
            saved[fd] = dup(fd);
        redirect(0, "/dev/null", O_RDONLY);
        unsetenv("KELVO_SAFE");
        unsetenv("KELVO_UNSAFE");
    }
    void TearDown() override
    {
        set_unattended(false);
        std::fflush(stderr);
        for (int fd = 0; fd < 3; fd++) {
            dup2(saved[fd], fd);
            close(saved[fd]);
        }
        ASSERT_EQ(chdir(old_cwd), 0);
        remove_temp_dir(top);
    }
    static void redirect(int target, const std::string& path, int flags)
    {
        int fd = open(path.c_str(), flags, 0644);
        dup2(fd, target);
        close(fd);
    }
    // Runs kelvo --quiet with the arguments over doc.txt holding text;
    // returns the exit status, with the messages in err.
    int run(const std::string& text, std::vector<std::string> args = {})
    {
        write_raw("doc.txt", text);
        std::fflush(stderr);
        redirect(1, top + "/stdout", O_WRONLY | O_CREAT | O_TRUNC);
        redirect(2, top + "/stderr", O_WRONLY | O_CREAT | O_TRUNC);
        args.insert(args.begin(), "--quiet");
        if (args.back()[0] != '&')
            args.push_back("doc.txt");
        std::vector<char*> argv{const_cast<char*>("kelvo")};
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        int status = kelvo_run(static_cast<int>(argv.size() - 1), argv.data());
        std::fflush(stderr);
        err = read_raw(top + "/stderr");
        out = read_raw(top + "/stdout");
        return status;
    }
    void link(const std::string& target, const std::string& name)
    {
        ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
    }
    std::string top, err, out;
    char old_cwd[4096];
    int saved[3] = {-1, -1, -1};
};

const char refused[] = ": outside the folders of this run (--unsafe allows it)\n";

TEST_F(Confined, ADiversionOutsideTheFoldersIsRefusedAndWritesNothing)
{
    ASSERT_EQ(mkdir("sub", 0755), 0);
    // Named in upper case, as a diversion's name is, so that each is met as written.
    link("../outside", "OUT_LINK");               // a folder link out
    link("../outside/new.txt", "DANGLING.TXT");   // a link to a file not there yet
    link("sub", "INNER");                          // a link that stays inside
    struct Case {
        std::string name;
        bool allowed;
    } cases[] = {
        {top + "/outside/new.txt", false},
        {"../outside/new.txt", false},
        {"sub/../../outside/new.txt", false},
        {"out_link/new.txt", false},
        {"dangling.txt", false},
        {"../OUTSIDE/SECRET.TXT", false},   // found ignoring case
        {"inner/part.txt", true},
        {"sub/../part.txt", true},
        {"/dev/null", true},
    };
    for (const Case& c : cases) {
        int status = run(".DI " + c.name + "\nOVERWRITTEN\n.ED\n");
        std::string upper = c.name;
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (c.allowed) {
            EXPECT_EQ(status, 0) << c.name << ": " << err;
        } else {
            EXPECT_EQ(status, 1) << c.name;
            EXPECT_EQ(err, "Can't create <" + upper + ">" + refused) << c.name;
        }
    }
    EXPECT_EQ(read_raw(top + "/outside/secret.txt"), "SECRET\n");
    EXPECT_EQ(read_raw(top + "/outside/new.txt"), "<missing>");
    EXPECT_EQ(read_raw(top + "/outside/NEW.TXT"), "<missing>");
    EXPECT_EQ(read_raw("sub/PART.TXT"), "OVERWRITTEN\r\n\x1a");
}

TEST_F(Confined, UnsafeAndTheFolderOfASourceLetADiversionOut)
{
    EXPECT_EQ(run(".DI ../outside/secret.txt\nUNSAFE\n.ED\n", {"--unsafe"}), 0) << err;
    EXPECT_EQ(read_raw(top + "/outside/secret.txt"), "UNSAFE\r\n\x1a");
    setenv("KELVO_UNSAFE", "1", 1);
    EXPECT_EQ(run(".DI ../outside/secret.txt\nFROM THE ENVIRONMENT\n.ED\n"), 0) << err;
    unsetenv("KELVO_UNSAFE");
    EXPECT_EQ(read_raw(top + "/outside/secret.txt"), "FROM THE ENVIRONMENT\r\n\x1a");

    write_raw(top + "/outside/src.txt", ".DI ../outside/part.txt\nBESIDE ITS SOURCE\n.ED\n");
    EXPECT_EQ(run("", {"../outside/src.txt"}), 0) << "the folder of a named source is one of the run's: " << err;
    EXPECT_EQ(read_raw(top + "/outside/PART.TXT"), "BESIDE ITS SOURCE\r\n\x1a");
}

TEST_F(Confined, ReadsAreFreeByDefaultAndConfinedInASafeRun)
{
    ASSERT_EQ(mkdir("sub", 0755), 0);
    write_raw("sub/inc.txt", "INSIDE\n");
    link("../outside/secret.txt", "secret_link.txt");
    link("sub/inc.txt", "inner_link.txt");
    link(top + "/doc/secret_link.txt", "sub/chain.txt");   // inside, to a link out
    const char* outside_names[] = {"../outside/secret.txt", "secret_link.txt", "SECRET_LINK.TXT",
                                   "sub/chain.txt"};
    for (const char* name : outside_names) {
        EXPECT_EQ(run(std::string(".NF\n.SO ") + name + "\n"), 0) << name << ": " << err;
        EXPECT_NE(out.find("SECRET"), std::string::npos) << name;
        EXPECT_EQ(run(std::string(".NF\n.SO ") + name + "\n", {"--safe"}), 1) << name;
        EXPECT_EQ(out.find("SECRET"), std::string::npos) << name;
        EXPECT_NE(err.find("outside the folders of this run, which a safe run reads alone"), std::string::npos)
            << name << ": " << err;
    }
    EXPECT_EQ(run(".NF\n.SO inner_link.txt\n.SO SUB/INC.TXT\n", {"--safe"}), 0) << err;
    EXPECT_NE(out.find("INSIDE"), std::string::npos);
}

TEST_F(Confined, ASafeRunWritesNoFileButItsOutput)
{
    EXPECT_EQ(run(".NF\n.DI part.txt\nHELD\n.ED\n.SO part.txt\n.DI part.txt\nAGAIN\n.ED\n.SO PART.TXT\n",
                  {"--safe", "doc.txt", "&out.txt"}), 0) << err;
    EXPECT_EQ(read_raw("PART.TXT"), "<missing>");
    std::string printed = read_raw("out.txt");
    EXPECT_NE(printed.find("HELD"), std::string::npos);
    EXPECT_NE(printed.find("AGAIN"), std::string::npos);
    EXPECT_EQ(run(".DI ../outside/x.txt\nX\n.ED\n", {"--safe"}), 1) << "refused as by default";
}

// A FIFO with no writer: opening it to read would wait for one for ever.
TEST_F(Confined, AFifoIsNotOpenedByARunOnItsOwnNorInASafeRun)
{
    ASSERT_EQ(mkfifo("pipe.txt", 0644), 0);
    link("pipe.txt", "pipe_link.txt");
    EXPECT_EQ(run(".SO pipe.txt\n.SO pipe_link.txt\n", {"--safe"}), 1);
    EXPECT_EQ(err, "Can't open <PIPE.TXT>: not a regular file\nCan't open <PIPE_LINK.TXT>: not a regular file\n");
    set_unattended(true);
    EXPECT_EQ(run(".SO pipe.txt\n.SO /dev/zero\n.SO /dev/null\nDone.\n"), 1);
    EXPECT_EQ(err, "Can't open <PIPE.TXT>: not a regular file\nCan't open </DEV/ZERO>: not a regular file\n");
    EXPECT_NE(out.find("Done."), std::string::npos);

    // A link to a descriptor of the program, here the end of a pipe that
    // it writes: reading it would wait on the program's own output.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    link("/proc/self/fd/" + std::to_string(ends[1]), "FD.TXT");
    EXPECT_EQ(run(".SO fd.txt\n"), 1);
    EXPECT_EQ(err, "Can't open <FD.TXT>: not a regular file\n");
    close(ends[0]);
    close(ends[1]);
}

TEST_F(Confined, BudgetsHoldInARunOnItsOwnAndNotByDefault)
{
    std::string weird = ".NF\n";
    for (int i = 0; i < 30; i++)
        weird += "a\017b\n";
    setenv("KELVO_MESSAGE_BUDGET", "20", 1);
    EXPECT_EQ(run(weird), 0) << "kelvo's own run has no budget";
    set_unattended(true);
    EXPECT_EQ(run(weird), 1);
    EXPECT_NE(err.find("\nstopped after 20 messages of one kind: the document may repeat without end\n"),
              std::string::npos);
    EXPECT_EQ(run(weird, {"--unsafe"}), 0) << "--unsafe lifts the budgets";
    unsetenv("KELVO_MESSAGE_BUDGET");
}

// A body that reads lines until the time budget stops it.
int lines_without_end(int, char**)
{
    set_time_budget(1);
    start_budgets();
    for (;;)
        check_time_budget();
}

TEST_F(Confined, TheTimeBudgetStopsARunThatGoesOnWithoutEnd)
{
    set_unattended(true);
    std::fflush(stderr);
    redirect(2, top + "/stderr", O_WRONLY | O_CREAT | O_TRUNC);
    char* argv[] = {nullptr};
    EXPECT_EQ(plat_run(lines_without_end, 0, argv), 1);
    std::fflush(stderr);
    EXPECT_EQ(read_raw(top + "/stderr"), "\nstopped after 1 s: the document may expand without end\n");
    set_time_budget(TIME_BUDGET);
}

}  // namespace
