// Whole runs in one process: exit status, and a second run that starts clean.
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
#include "tests/unit/test_files.h"

namespace {

// Each test in a fresh folder; standard input empty, standard output and
// the message stream caught in files there.
class WholeRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so the template must be a writable
        // array.
        char tmpl[] = "/tmp/kelvo-unit-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(getcwd(old_cwd, sizeof old_cwd), old_cwd);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        // Text still buffered belongs to the test program and must leave before the descriptors
        // point elsewhere.
        std::fflush(stdout);
        std::fflush(stderr);
        for (int fd = 0; fd < 3; fd++)
            saved[fd] = dup(fd);
        redirect(0, "/dev/null", O_RDONLY);
        unsetenv("KELVO_PRINTER");
    }
    void TearDown() override
    {
        // The order matters: buffered messages still go to the test's file, then the saved
        // descriptors return, and the working directory moves out before the folder is removed.
        std::fflush(stderr);
        for (int fd = 0; fd < 3; fd++) {
            dup2(saved[fd], fd);
            close(saved[fd]);
        }
        ASSERT_EQ(chdir(old_cwd), 0);
        remove_temp_dir(dir);
    }
    static void redirect(int target, const char* path, int flags)
    {
        // Descriptors 0 to 2 must be open on entry: open then returns a higher number, and closing
        // that one leaves the target in place. The mode counts only when flags hold O_CREAT.
        int fd = open(path, flags, 0644);
        dup2(fd, target);
        close(fd);
    }
    // Runs kelvo with the arguments; *out and *err get what it printed.
    int run(std::vector<std::string> args, std::string* out, std::string* err)
    {
        std::fflush(stderr);
        redirect(1, "stdout", O_WRONLY | O_CREAT | O_TRUNC);
        redirect(2, "stderr", O_WRONLY | O_CREAT | O_TRUNC);
        // The pointers lead into args, a copy owned by this call, so they stay valid and writable
        // during the run. The count leaves out the closing null pointer, as for main.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>("kelvo"));
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        int status = kelvo_run(static_cast<int>(argv.size() - 1), argv.data());
        std::fflush(stderr);
        *out = read_raw("stdout");
        *err = read_raw("stderr");
        return status;
    }
    std::string dir;
    char old_cwd[4096];
    int saved[3] = {-1, -1, -1};
};

// Without margins and with two rows to a page, A and B fill page 1, and C stands on page 2 above
// an empty row.
const char doc[] = ".M1 0\n.M2 0\n.M3 0\n.M4 0\n.PL 2\n.IN 0\n.NF\nA\nB\nC\n";

TEST_F(WholeRun, ASecondRunInTheSameProcessStartsClean)
{
    write_raw("a.txt", doc);
    std::string out1, err1, out2, err2;
    // -O2 leaves out page 1, so only C reaches out.lst. The missing file turns the status to 1 but
    // does not stop the output.
    EXPECT_EQ(run({"-O2", "a.txt", "missing.txt", "&out.lst"}, &out1, &err1), 1);
    std::string file1 = read_raw("out.lst");
    EXPECT_EQ(file1, "C\r\n\r\n\x1a");
    EXPECT_NE(err1.find("can't open <missing.txt>\n"), std::string::npos);

    EXPECT_EQ(run({"a.txt"}, &out2, &err2), 0) << "the failure of the first run is forgotten";
    EXPECT_EQ(out2, "A\r\r\nB\r\r\nC\r\r\n\r\r\n")
        << "console again, page range and destinations reset";
    EXPECT_EQ(read_raw("out.lst"), file1);
}

TEST_F(WholeRun, FatalEndsGiveStatusOneAndTheNextRunWorks)
{
    write_raw("a.txt", doc);
    std::string out, err;
    EXPECT_EQ(run({}, &out, &err), 1);
    EXPECT_NE(err.find("USAGE:  KELVO file1\n  more than one file OK\n"), std::string::npos);
    EXPECT_EQ(run({"a.txt", "&"}, &out, &err), 1);
    EXPECT_EQ(err, "Bad redirection specifier\n");
    // Writes to /dev/full fail for lack of space; the error message follows the line that reports
    // the file as done.
    EXPECT_EQ(run({"a.txt", "&/dev/full"}, &out, &err), 1);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("Done processing <a.txt>\nFile output error; disk full?\n"), std::string::npos);
    EXPECT_EQ(run({"a.txt", "&out.lst"}, &out, &err), 0);
    EXPECT_EQ(read_raw("out.lst"), "A\r\nB\r\nC\r\n\r\n\x1a");
}

TEST_F(WholeRun, AnOutputFileWithOtherLinksIsFilledAtTheEndAndItsIncludedTextSurvives)
{
    write_raw("a.txt", "Included text survives.\n");
    // Both names lead to one file, which .SO reads and which is also the output. Emptying it
    // before the .SO line is reached would lose the included text.
    ASSERT_EQ(link("a.txt", "b.txt"), 0);
    write_raw("d.txt", ".M1 0\n.M2 0\n.M3 0\n.M4 0\n.PL 3\n.IN 0\n.NF\nMain.\n.SO a.txt\n");
    std::string out, err;
    EXPECT_EQ(run({"d.txt", "&b.txt"}, &out, &err), 0) << err;
    EXPECT_EQ(read_raw("b.txt"), "Main.\r\nIncluded text survives.\r\n\r\n\x1a");
    EXPECT_EQ(read_raw("a.txt"), read_raw("b.txt")) << "the names stay one file";
    struct stat st;
    ASSERT_EQ(stat("a.txt", &st), 0);
    // Still two links: the file was filled in place, not replaced by a new one under the name
    // b.txt.
    EXPECT_EQ(st.st_nlink, 2u);
}

TEST_F(WholeRun, ADiversionThroughALinkToTheOutputNotYetMadeIsRefused)
{
    write_raw("doc.txt", ".DI link.txt\nx\n.ED\nHello.\n");
    // The link dangles, as out.lst does not exist yet, so its target can only be recognised by
    // following the name.
    ASSERT_EQ(symlink("out.lst", "link.txt"), 0);
    std::string out, err;
    EXPECT_EQ(run({"doc.txt", "&out.lst"}, &out, &err), 1);
    EXPECT_NE(err.find("Can't create <LINK.TXT>: it is the output file\n"), std::string::npos) << err;
}

}  // namespace
