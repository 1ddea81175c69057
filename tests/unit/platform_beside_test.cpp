// Writing beside a file being read or a destination's file, and telling whether two names are one file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "tests/unit/test_files.h"

namespace {

// Checks how a file is written while something may still read its old text: the new bytes go to a
// file of their own, and the close puts them under the name or copies them into the old inode.
// Each test works in a fresh folder that SetUp makes, opens streams by name, and compares the raw
// bytes, modes, inodes and number of entries before and after the closes. Where a hard link
// forbids a rename, the copy waits for the reader, so the order of the closes matters.
// beside_end_run tells whether those copies went well.
class PlatformBeside : public ::testing::Test {
protected:
    void SetUp() override { dir = make_temp_dir(); }
    void TearDown() override
    {
        // TearDown runs even when a failed ASSERT has left the test early, so streams may still be
        // open here; they are dealt with before their folder goes.
        files_reset();
        remove_temp_dir(dir);
    }
    int entries() const
    {
        // Names that begin with a dot are skipped, which leaves out "." and "..", so a new file
        // left behind shows as one entry too many. The folder must exist.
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
    // A fresh file would hardly get 0640 by itself, so finding it again after the close shows that
    // the mode was carried over from the old file.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    int r = file_open_read(path.c_str());
    ASSERT_GE(r, 0);
    EXPECT_EQ(file_getc(r), 'o');
    EXPECT_TRUE(file_is_being_read((dir + "/DOC.TXT").c_str()));
    EXPECT_FALSE(file_is_being_read((dir + "/other.txt").c_str()));

    // The folder holds only doc.txt, so the upper-case name has to be resolved to it. Creating
    // DOC.TXT instead would make two entries at the end.
    int w = file_open_write_beside((dir + "/DOC.TXT").c_str());
    ASSERT_GE(w, 0);
    for (char c : std::string("new\n"))
        file_putc(w, static_cast<unsigned char>(c));
    EXPECT_EQ(read_raw(path), old_bytes);   // nothing changes before the close
    std::string rest;
    for (int c; (c = file_getc(r)) != -1;)
        rest += static_cast<char>(c);
    // One byte was taken before the writer opened, hence the size less one.
    EXPECT_EQ(rest.size(), old_bytes.size() - 1);

    // The reader stays open over this close, so the name changes hands while the old file is still
    // in use.
    EXPECT_TRUE(file_close(w));
    EXPECT_EQ(read_raw(path), "new\r\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), 1);   // no new file left behind
    file_close(r);
}

// Writes text to the stream h and closes it.
bool write_and_close(int h, const std::string& text)
{
    for (char c : text)
        file_putc(h, static_cast<unsigned char>(c));
    // The results of file_putc are not looked at; the close answers for the whole text.
    return file_close(h);
}

TEST_F(PlatformBeside, ALinkToAFileBeingReadStaysALinkAndItsTargetIsWritten)
{
    std::string path = dir + "/doc.txt", link = dir + "/link.txt";
    write_raw(path, "old\n");
    ASSERT_EQ(symlink("doc.txt", link.c_str()), 0);
    int r = file_open_read(path.c_str());
    // The name asked for is the link, yet the file being read was opened as doc.txt, so the
    // question has to be settled by the link's target.
    ASSERT_TRUE(file_is_being_read((dir + "/LINK.TXT").c_str()));
    EXPECT_TRUE(write_and_close(file_open_write_beside((dir + "/LINK.TXT").c_str()), "new\n"));
    struct stat st;
    // lstat looks at the link itself; stat would follow it to doc.txt and S_ISLNK could not hold.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
    EXPECT_EQ(read_raw(path), "new\r\n");
    EXPECT_EQ(entries(), 2);
    file_close(r);
}

TEST_F(PlatformBeside, APathAsLongAsTheSystemAllowsIsWrittenBeside)
{
    std::string deep = dir;
    // Each pass adds 201 bytes. From a dir of 20 bytes, 19 passes give 3839, and the last name
    // adds 241: 4080 bytes, just below the 4096 of PATH_MAX on Linux, which counts the final null.
    // A name made by adding a longer ending to this path would not fit.
    while (deep.size() < 3800) {
        deep += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    }
    std::string path = deep + "/" + std::string(240, 'f');
    write_raw(path, "old\n");
    int r = file_open_read(path.c_str());
    ASSERT_GE(r, 0);
    EXPECT_TRUE(write_and_close(file_open_write_beside(path.c_str()), "new\n"));
    EXPECT_EQ(read_raw(path), "new\r\n");
    file_close(r);
}

TEST_F(PlatformBeside, TheOutputFileKeepsTheOldTextForItsReadersUntilItIsClosed)
{
    // The mask is fixed because it decides the mode of a file that is new: 0666 without 022 is the
    // 0644 expected of new.lst. It belongs to the whole process, so it is put back at the end.
    mode_t old_mask = umask(022);
    struct Case {
        const char* name;      // given for the output file
        const char* old;       // the file's text before, nullptr: none
        const char* written;   // the file that gets the new text
        // Set on a file that exists before the open, and expected of every case after the close.
        unsigned mode;
    } cases[] = {
        {"/out.lst", "old\n", "/out.lst", 0640},
        {"/new.lst", nullptr, "/new.lst", 0644},
        {"/OUT.LST", "old\n", "/out.lst", 0600},    // the case-ignoring lookup
        {"/via.lst", nullptr, "/real.lst", 0604},   // a link: it stays one
    };
    // The cases share one folder and build on each other: the third finds the out.lst that the
    // first one left.
    for (const Case& c : cases) {
        std::string written = dir + c.written;
        if (c.old != nullptr) {
            write_raw(written, c.old);
            ASSERT_EQ(chmod(written.c_str(), c.mode), 0);
        }
        // The link case has no old text in its table row, because its target and the link are both
        // made here.
        if (std::string(c.name) == "/via.lst") {
            write_raw(written, "old\n");
            ASSERT_EQ(chmod(written.c_str(), c.mode), 0);
            ASSERT_EQ(symlink("real.lst", (dir + c.name).c_str()), 0);
        }
        // For new.lst there is no file yet, and read_raw gives its text for a missing one.
        // Comparing with it later shows that the name does not appear before the close.
        std::string before = read_raw(written);
        int h = file_open_output((dir + c.name).c_str());
        ASSERT_GE(h, 0) << c.name;
        EXPECT_TRUE(file_writes(h, (dir + c.name).c_str())) << c.name;
        // Another spelling of the written file, such as "/./out.lst"; in the link case it names
        // the target and not the link.
        EXPECT_TRUE(file_writes(h, (dir + "/." + c.written).c_str())) << c.name;
        EXPECT_FALSE(file_writes(h, (dir + "/doc.txt").c_str())) << c.name;
        file_putc(h, 'x');
        EXPECT_EQ(read_raw(written), before) << c.name;
        EXPECT_TRUE(file_close(h));
        EXPECT_EQ(read_raw(written), "x") << c.name;
        struct stat st;
        ASSERT_EQ(stat(written.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
    }
    struct stat st;
    ASSERT_EQ(lstat((dir + "/via.lst").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(entries(), 4) << "out.lst, new.lst, real.lst, via.lst and nothing else";
    umask(old_mask);
}

TEST_F(PlatformBeside, TheOutputFileIsKnownByItsNameBeforeItExistsAndByItsInodeWhenLinked)
{
    write_raw(dir + "/old.lst", "old\n");
    ASSERT_EQ(link((dir + "/old.lst").c_str(), (dir + "/hard.lst").c_str()), 0);
    int fresh = file_open_output((dir + "/fresh.lst").c_str());
    int old = file_open_output((dir + "/old.lst").c_str());
    // Nothing exists under fresh.lst until the close, so there is no inode to compare and the name
    // has to decide.
    EXPECT_TRUE(file_writes(fresh, (dir + "/FRESH.LST").c_str())) << "found as the lookup would";
    EXPECT_FALSE(file_writes(fresh, (dir + "/sub/fresh.lst").c_str()));
    EXPECT_TRUE(file_writes(old, (dir + "/hard.lst").c_str())) << "another name of the same file";
    EXPECT_FALSE(file_writes(old, (dir + "/fresh.lst").c_str()));
    int dev = file_open_output("/dev/null");
    ASSERT_GE(dev, 0);
    EXPECT_FALSE(file_writes(dev, "/dev/null")) << "a device is written in place, as before";
    file_putc(old, 'x');
    // The stream fresh is closed without a byte and still gets its name, which makes the third
    // entry beside old.lst and hard.lst.
    EXPECT_TRUE(file_close(fresh) && file_close(old) && file_close(dev));
    EXPECT_EQ(read_raw(dir + "/hard.lst"), "x") << "a file with other links gets the bytes";
    EXPECT_EQ(entries(), 3);
}

// The identity of path, or {0, 0}.
FileId id_of(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? file_id_of(st) : FileId{0, 0};
}

// Everything left to read on the stream h.
std::string rest_of(int h)
{
    std::string rest;
    for (int c; (c = file_getc(h)) != -1;)
        rest += static_cast<char>(c);
    return rest;
}

TEST_F(PlatformBeside, AHardLinkedTargetBeingReadKeepsItsOldTextUntilItsReaderIsDone)
{
    // The output file and a diversion onto a file being read alike: the
    // reader reads the old text to its end, then both names show the new.
    for (bool output : {true, false}) {
        std::string a = dir + "/a.txt", b = dir + "/b.txt";
        write_raw(a, "old\n");
        ASSERT_EQ(link(a.c_str(), b.c_str()), 0);
        FileId before = id_of(a);
        int r = file_open_read(a.c_str());
        ASSERT_EQ(file_getc(r), 'o');
        // The reader came in by a and the writer goes by b, so only the shared inode connects the
        // two.
        int w = output ? file_open_output(b.c_str()) : file_open_write_beside(b.c_str());
        ASSERT_GE(w, 0) << output;
        EXPECT_TRUE(write_and_close(w, "new\n")) << output;
        EXPECT_EQ(rest_of(r), "ld\n") << output;
        EXPECT_EQ(read_raw(a), "old\n") << "the copy waits for the reader";
        // This close lets the waiting copy run; the writer's own close had already reported
        // success.
        EXPECT_TRUE(file_close(r));
        EXPECT_EQ(read_raw(a), "new\r\n") << output;
        EXPECT_EQ(read_raw(b), "new\r\n") << output;
        // A rename would give b a new inode and leave a with the old text.
        EXPECT_EQ(id_of(b).ino, before.ino) << "the links stay one file";
        EXPECT_EQ(entries(), 2) << "no new file left behind";
        EXPECT_TRUE(beside_end_run());
        // Both names must go, as link fails on a name that exists and the second pass makes b
        // again.
        unlink(a.c_str());
        unlink(b.c_str());
    }
}

TEST_F(PlatformBeside, OfTwoWaitingCopiesIntoOneFileTheLaterWins)
{
    std::string a = dir + "/a.txt", b = dir + "/b.txt";
    write_raw(a, "old\n");
    ASSERT_EQ(link(a.c_str(), b.c_str()), 0);
    int r = file_open_read(a.c_str());
    EXPECT_TRUE(write_and_close(file_open_write_beside(b.c_str()), "one\n"));
    // The second copy goes by the other name, so the two can only be matched as one target by the
    // file behind them.
    EXPECT_TRUE(write_and_close(file_open_write_beside(a.c_str()), "two\n"));
    EXPECT_EQ(rest_of(r), "old\n");
    EXPECT_TRUE(file_close(r));
    EXPECT_EQ(read_raw(b), "two\r\n");
    EXPECT_EQ(entries(), 2) << "the earlier new file is gone too";
}

TEST_F(PlatformBeside, AFailedCopyLeavesTheNewFileAndSaysWhereItIs)
{
    std::string a = dir + "/a.lst", b = dir + "/b.lst";
    write_raw(a, "old\n");
    ASSERT_EQ(link(a.c_str(), b.c_str()), 0);
    int w = file_open_output(a.c_str());
    ASSERT_GE(w, 0);
    // With its last link gone, the inode can no longer be reached by a name, and the close has
    // nowhere to copy to.
    unlink(a.c_str());
    unlink(b.c_str());   // the target is gone before the copy
    testing::internal::CaptureStderr();
    EXPECT_FALSE(write_and_close(w, "new"));
    std::string said = testing::internal::GetCapturedStderr();
    // The failure is reported once and then forgotten, so the second call has to give true.
    EXPECT_FALSE(beside_end_run()) << "the run fails";
    EXPECT_TRUE(beside_end_run()) << "and the next starts clean";
    size_t at = said.find("; what was written for it stays in <");
    ASSERT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.rfind("Can't write <", 0), 0u) << said;
    // The text searched for is 36 characters long, so the name starts at at + 36. The 38 also
    // takes off the two characters that end the message after the name.
    std::string kept = said.substr(at + 36, said.size() - at - 38);
    EXPECT_EQ(read_raw(kept), "new") << said;
    EXPECT_EQ(entries(), 1);
}

TEST_F(PlatformBeside, AFileThatCannotBeReplacedKeepsItsInodeAndGetsTheBytesAtTheEnd)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // The other user needs search permission on the outer folder to reach the file at all.
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    // Another user may write the file, but not replace it: in a folder with
    // the sticky bit, or in a folder that takes no new file from them. A
    // reader of it reads the old text while the run lasts.
    for (unsigned folder_mode : {01777u, 0755u}) {
        std::string folder = dir + "/f" + std::to_string(folder_mode);
        std::string path = folder + "/out.lst";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        // The mode given to mkdir is cut by the umask, so the exact bits, with the sticky one, are
        // set here.
        ASSERT_EQ(chmod(folder.c_str(), folder_mode), 0);
        write_raw(path, "old\n");
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        struct stat before, after;
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        // Giving up root cannot be undone, so it happens in a child, and the parent goes on as
        // root to check the result.
        pid_t child = fork();
        if (child == 0) {
            // The group goes first: after setuid the process may no longer change it.
            bool ok = setgid(65534) == 0 && setuid(65534) == 0;
            int h = ok ? file_open_output(path.c_str()) : -1;
            int r = h >= 0 ? file_open_read(path.c_str()) : -1;
            ok = h >= 0 && file_put_run(h, reinterpret_cast<const unsigned char*>("new"), 3) == 3;
            // The output is closed while the reader is still open, and the copy has to be done by
            // the time beside_end_run answers.
            ok = ok && rest_of(r) == "old\n" && file_close(h) && file_close(r);
            // _exit leaves out the exit handlers and the stdio buffers inherited from the parent,
            // which would otherwise be written twice. The status carries the verdict.
            _exit(ok && beside_end_run() ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::oct << folder_mode;
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << std::oct << folder_mode;
        EXPECT_EQ(after.st_uid, before.st_uid) << std::oct << folder_mode;
        EXPECT_EQ(after.st_mode, before.st_mode) << std::oct << folder_mode;
        EXPECT_EQ(read_raw(path), "new") << std::oct << folder_mode;
        DIR* d = opendir(folder.c_str());
        int n = 0;
        for (struct dirent* e = readdir(d); e != nullptr; e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
        EXPECT_EQ(n, 1) << "no new file left behind, " << std::oct << folder_mode;
    }
}

TEST_F(PlatformBeside, SameFileComparesWhatTheNamesOpen)
{
    // Both files hold the same byte, so a comparison of contents could not tell them apart.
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
