// kelvo-view's files and streams: nothing written over a file the run
// reads, output beside its name until it is complete, diversions kept in
// memory, standard output written to its end, and the watching preview.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/model.h"
#include "viewer/render.h"
#include "viewer/tests/cli.h"

namespace {

using kvtest::eventually;
using kvtest::Folder;
using kvtest::Started;

std::string view_binary()
{
    return KELVO_VIEW_BINARY;
}

// kelvo-view run to its end; its wait status.
int run_view(const Folder& f, const std::vector<std::string>& args)
{
    return Started(f, view_binary(), args).wait();
}

bool exited_with(int status, int code)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

const char* const TWO_PAGES = ".M1 0\n.M2 0\n.M3 0\n.M4 0\n.PL 6\none\n.BP\ntwo\n";

// Every form refuses a file that the run reads, before it writes a byte:
// the source, a file read with .SO (by another case of its letters), one
// through a symbolic link, a PNG
// page name; the file stays as it was and the status is 1.
TEST(Output, AFileThatTheRunReadsIsRefused)
{
    struct Case {
        std::vector<std::string> args;
        const char* refused;
    } cases[] = {
        {{"--to", "pdf", "--out", "doc.txt", "doc.txt"},
         "output file <doc.txt> is the source <doc.txt>"},
        {{"--to", "text", "--out", "part.txt", "top.txt"},
         "output file <part.txt> is the source <part.txt>"},
        {{"--to", "html", "--out", "link.txt", "top.txt"},
         "output file <link.txt> is the source <top.txt>"},
        {{"--to", "terminal", "--out", "doc.txt", "doc.txt"},
         "output file <doc.txt> is the source <doc.txt>"},
        {{"--to", "png", "--out", "s.txt", "s-2.txt"},
         "output file <s-2.txt> is the source <s-2.txt>"},
        // A source that the run never reaches, since the one before ends it.
        {{"--to", "pdf", "--out", "part.txt", "stop.txt", "part.txt"},
         "output file <part.txt> is the source <part.txt>"},
        {{"--to", "png", "--out", "s.txt", "stop.txt", "s-1.txt"},
         "output file <s-1.txt> is the source <s-1.txt>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        Folder f;
        f.write("doc.txt", "Keep me.\n");
        f.write("part.txt", "Keep me too.\n");
        f.write("top.txt", ".SO PART.TXT\nTop.\n");
        f.write("s-2.txt", TWO_PAGES);
        f.write("s-1.txt", TWO_PAGES);
        f.write("stop.txt", TWO_PAGES + std::string(".BP\n.AB\n"));
        ASSERT_EQ(symlink("top.txt", f.file("link.txt").c_str()), 0);
        std::string before = f.listing();
        int status = run_view(f, c.args);
        EXPECT_TRUE(exited_with(status, 1)) << status;
        std::string err = f.read("stderr.txt");
        EXPECT_NE(err.find(std::string("kelvo-view: ") + c.refused + "; nothing written\n"),
                  std::string::npos) << err;
        std::remove(f.file("stdout.txt").c_str());
        std::remove(f.file("stderr.txt").c_str());
        EXPECT_EQ(f.listing(), before);
    }
}

// An output name that a source the run looked for and did not find would
// find in the next run (case ignored) is refused, and nothing is written.
TEST(Output, ANameThatAMissingSourceWouldFindIsRefused)
{
    for (const char* out : {"INC.TXT", "inc.txt", "Inc.Txt"}) {
        SCOPED_TRACE(out);
        Folder f;
        f.write("doc.txt", "Top.\n.SO inc.txt\n");
        std::string before = f.listing();
        int status = run_view(f, {"--to", "text", "--out", out, "doc.txt"});
        EXPECT_TRUE(exited_with(status, 1)) << status;
        std::string err = f.read("stderr.txt");
        EXPECT_NE(err.find(std::string("kelvo-view: output file <") + out +
                           "> is where the run looks for the source <INC.TXT>; nothing written\n"),
                  std::string::npos) << err;
        std::remove(f.file("stdout.txt").c_str());
        std::remove(f.file("stderr.txt").c_str());
        EXPECT_EQ(f.listing(), before);
    }
}

// A preview written through a symbolic link updates the file it names.
TEST(Output, ALinkKeepsPointingAtTheNewOutput)
{
    Folder f;
    f.write("doc.txt", "Text.\n");
    f.write("old.txt", "old\n");
    ASSERT_EQ(symlink("old.txt", f.file("out.txt").c_str()), 0);
    EXPECT_TRUE(exited_with(run_view(f, {"--to", "text", "--out", "out.txt", "doc.txt"}), 0));
    struct stat st;
    ASSERT_EQ(lstat(f.file("out.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(f.read("old.txt").find("Text."), std::string::npos);
}

// The output follows kelvo's rules: a file with other hard links (the
// single file and a PNG page alike) gets the new bytes and keeps its
// links, and another user's file keeps its owner and mode.
TEST(Output, AHardLinkedOrAnotherUsersOutputKeepsItsInodeOrItsOwner)
{
    struct Case {
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {{"--to", "text", "--out", "out.txt", "doc.txt"}, "out.txt"},
        {{"--to", "png", "--out", "s.png", "two.txt"}, "s-2.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        Folder f;
        f.write("doc.txt", "Text.\n");
        f.write("two.txt", TWO_PAGES);
        f.write(c.out, "old\n");
        ASSERT_EQ(link(f.file(c.out).c_str(), f.file("other").c_str()), 0);
        EXPECT_TRUE(exited_with(run_view(f, c.args), 0)) << f.read("stderr.txt");
        EXPECT_NE(f.read("other"), "old\n");
        EXPECT_EQ(f.read("other"), f.read(c.out));
        struct stat st;
        ASSERT_EQ(stat(f.file(c.out).c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 2u);
    }
    if (geteuid() != 0) return;   // only root may give a file away
    Folder f;
    f.write("doc.txt", "Text.\n");
    f.write("out.txt", "old\n");
    ASSERT_EQ(chown(f.file("out.txt").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(f.file("out.txt").c_str(), 0604), 0);
    EXPECT_TRUE(exited_with(run_view(f, {"--to", "text", "--out", "out.txt", "doc.txt"}), 0));
    struct stat st;
    ASSERT_EQ(stat(f.file("out.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_NE(f.read("out.txt").find("Text."), std::string::npos);
}

// A file that its user may not write is refused, as kelvo refuses it,
// and stays as it was.
TEST(Output, AReadOnlyOutputIsRefused)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
    Folder f;
    ASSERT_EQ(chmod(f.path().c_str(), 0777), 0);
    f.write("doc.txt", "Text.\n");
    f.write("out.txt", "old\n");
    ASSERT_EQ(chmod(f.file("out.txt").c_str(), 0444), 0);
    std::string before = f.listing();
    int status = Started(f, "/usr/bin/setpriv",
                         {"--reuid=65534", "--regid=65534", "--clear-groups", view_binary(),
                          "--to", "text", "--out", "out.txt", "doc.txt"}).wait();
    EXPECT_TRUE(exited_with(status, 1)) << status;
    EXPECT_NE(f.read("stderr.txt").find("kelvo-view: cannot write out.txt: Permission denied\n"),
              std::string::npos) << f.read("stderr.txt");
    std::remove(f.file("stdout.txt").c_str());
    std::remove(f.file("stderr.txt").c_str());
    EXPECT_EQ(f.listing(), before);
}

// A device named with --out is written directly, and its write error is
// told with status 1.
TEST(Output, AWriteErrorIsReported)
{
    Folder f;
    f.write("doc.txt", "Text.\n");
    for (const char* form : {"text", "pdf"}) {
        SCOPED_TRACE(form);
        EXPECT_TRUE(exited_with(run_view(f, {"--to", form, "--out", "/dev/full", "doc.txt"}), 1));
        EXPECT_NE(f.read("stderr.txt")
                      .find("kelvo-view: cannot write /dev/full: No space left on device\n"),
                  std::string::npos)
            << f.read("stderr.txt");
    }
}

// A signal while the preview is being made (here while the formatter
// reads the keyboard) leaves the file that stood there and no new file.
TEST(Output, ASignalLeavesTheOldOutput)
{
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        for (const char* form : {"pdf", "png"}) {
            SCOPED_TRACE(std::string(form) + " " + strsignal(sig));
            Folder f;
            f.write("doc.txt", TWO_PAGES);
            f.write("out", "the good one\n");
            std::string before = f.listing();
            int keyboard[2];
            ASSERT_EQ(pipe(keyboard), 0);
            Started view(f, view_binary(), {"--to", form, "--out", "out", "doc.txt", "-K"},
                         keyboard[0], -1, "err.txt");
            close(keyboard[0]);
            EXPECT_TRUE(
                eventually([&] { return f.read("err.txt").find("<-K>") != std::string::npos; }));
            view.signal(sig);
            int status = view.wait();
            close(keyboard[1]);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
            std::remove(f.file("err.txt").c_str());
            std::remove(f.file("stdout.txt").c_str());
            EXPECT_EQ(f.listing(), before);
        }
    }
}

// The text of kelvo's pages: its byte stream read by the printer model.
std::string kelvos_pages(const Folder& f, const std::vector<std::string>& args)
{
    EXPECT_TRUE(WIFEXITED(Started(f, KELVO_BINARY, args).wait()));
    kv::Printer printer;
    for (char b : f.read("stdout.txt")) printer.put(static_cast<unsigned char>(b));
    printer.finish();
    return kv::render_text(printer.sheets());
}

// A fixture of the formatter's end-to-end cases, set up in the folder as
// its runner does (with its prologues); returns its arguments.
std::vector<std::string> set_up_case(const Folder& f, const std::string& name)
{
    std::string dir = KELVO_SOURCE_DIR "/tests/e2e/" + name;
    std::system(("cp -r '" + dir + "/in/.' '" + f.path() + "'").c_str());
    std::string listing = f.listing();
    for (size_t at = 0; at < listing.size(); at = listing.find('\n', at) + 1) {
        std::string file = listing.substr(at, listing.find(' ', at) - at);
        std::string text = f.read(file);
        if (text.compare(0, 10, "@prologue ") != 0) continue;
        size_t eol = text.find('\n');
        f.write(file, kvtest::read_file(KELVO_SOURCE_DIR "/tests/e2e/prologues/" +
                                        text.substr(10, eol - 10)) + text.substr(eol + 1));
    }
    std::vector<std::string> args;
    std::istringstream cmd(kvtest::read_file(dir + "/cmd"));
    for (std::string line; std::getline(cmd, line);) args.push_back(line);
    return args;
}

// The document's diversions are written to memory and read back from
// there: the folder stays as it was, and the pages are kelvo's, for the
// example that diverts and the formatter's fixtures that divert.
TEST(Output, DiversionsStayInMemoryAndThePagesAreKelvos)
{
    const char* cases[] = {"definitions/diversion_append", "definitions/diversion_rewritten",
                           "definitions/diversion_read_from_command_line",
                           "reading/source_open_diversion",
                           "reliability/diversion_onto_file_being_read", "examples/records.txt"};
    for (const std::string name : cases) {
        SCOPED_TRACE(name);
        Folder kelvo_side, view_side;
        std::vector<std::string> args;
        for (const Folder* f : {&kelvo_side, &view_side}) {
            if (name.compare(0, 9, "examples/") != 0) {
                args = set_up_case(*f, name);
            } else {
                f->write("doc.txt", kvtest::read_file(KELVO_SOURCE_DIR "/" + name));
                args = {"doc.txt"};
            }
        }
        std::string before = view_side.listing();
        std::vector<std::string> view_args{"--to", "text"};
        view_args.insert(view_args.end(), args.begin(), args.end());
        EXPECT_TRUE(WIFEXITED(run_view(view_side, view_args)));
        std::string shown = view_side.read("stdout.txt");
        std::remove(view_side.file("stdout.txt").c_str());
        std::remove(view_side.file("stderr.txt").c_str());
        EXPECT_EQ(view_side.listing(), before);
        EXPECT_EQ(shown, kelvos_pages(kelvo_side, args));
        EXPECT_NE(shown.find_first_not_of("\n\f "), std::string::npos);
    }
}

// A slow reader on a non-blocking pipe gets every byte, in every form.
TEST(Output, ASlowNonBlockingPipeGetsEverything)
{
    Folder f;
    std::string doc;
    for (int i = 0; i < 12000; ++i)
        doc += "A line of text that fills the pages, " + std::to_string(i) + ".\n";
    f.write("doc.txt", doc);
    for (const char* form : {"terminal", "text", "html", "pdf"}) {
        SCOPED_TRACE(form);
        ASSERT_TRUE(exited_with(run_view(f, {"--to", form, "--out", "whole", "doc.txt"}), 0));
        std::string whole = f.read("whole");
        ASSERT_GT(whole.size(), 2 * 65536u);
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        fcntl(p[1], F_SETFL, fcntl(p[1], F_GETFL) | O_NONBLOCK);
        Started view(f, view_binary(), {"--to", form, "--out", "-", "doc.txt"}, -1, p[1]);
        close(p[1]);
        std::string got;
        char buf[4096];
        for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0; usleep(200))
            got.append(buf, static_cast<size_t>(n));
        close(p[0]);
        EXPECT_TRUE(exited_with(view.wait(), 0));
        if (std::string(form) == "pdf") {   // the creation date differs
            EXPECT_EQ(got.size(), whole.size());
        } else {
            EXPECT_EQ(got, whole);
        }
    }
}

// A document that includes part.txt, previewed by --watch into out.
std::unique_ptr<Started> watch_document(const Folder& f, const char* form, const char* out)
{
    f.write("part.txt", "First version.\n");
    f.write("doc.txt", "Top.\n.SO part.txt\n");
    return std::make_unique<Started>(
        f, view_binary(),
        std::vector<std::string>{"--watch", "--to", form, "--out", out, "doc.txt"}, -1, -1,
        "err.txt");
}

size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// --watch makes the preview again when an included file changes, and a
// run that ends in an error keeps the last good one. The sign-on is shown
// once, the other messages of every run as kelvo gives them.
TEST(Output, WatchFollowsTheFilesThatTheRunReads)
{
    Folder f;
    std::unique_ptr<Started> view = watch_document(f, "text", "p.txt");
    auto shows = [&](const char* text) { return f.read("p.txt").find(text) != std::string::npos; };
    EXPECT_TRUE(eventually([&] { return shows("First version."); }));
    f.write("part.txt", "Second version.\n");
    EXPECT_TRUE(eventually([&] { return shows("Second version."); }));
    f.write("doc.txt", "Top.\n.SO part.txt\n.AB\n");
    EXPECT_TRUE(eventually(
        [&] { return f.read("err.txt").find("the last preview stays") != std::string::npos; }));
    EXPECT_TRUE(shows("Second version."));
    std::string err = f.read("err.txt");
    EXPECT_NE(err.find("***USER ABORT***"), std::string::npos);
    EXPECT_EQ(count_of(err, "KELVO batch text formatter"), 1u) << err;
    EXPECT_EQ(count_of(err, "Output: + console"), 1u) << err;
    EXPECT_EQ(count_of(err, "Now processing <doc.txt>"), 3u) << err;
    view->signal(SIGINT);
    int status = view->wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    std::remove(f.file("err.txt").c_str());
    std::remove(f.file("stdout.txt").c_str());
    EXPECT_EQ(f.listing().find(".kelvo-view"), std::string::npos) << f.listing();
}

// A file that a run could not include is watched for too: once it is
// written, under the name or with its letters in another case, the preview
// is made again with it.
TEST(Output, WatchSeesAnIncludedFileThatComes)
{
    Folder f;
    f.write("doc.txt", "Top.\n.SO part.txt\n");
    Started view(f, view_binary(), {"--watch", "--to", "text", "--out", "p.txt", "doc.txt"}, -1, -1,
                 "err.txt");
    EXPECT_TRUE(
        eventually([&] { return f.read("err.txt").find("not there yet") != std::string::npos; }));
    EXPECT_NE(f.read("err.txt").find("watching 2 files for changes, 1 of them not there yet"),
              std::string::npos);
    f.write("PART.TXT", "The part has come.\n");
    EXPECT_TRUE(eventually(
        [&] { return f.read("p.txt").find("The part has come.") != std::string::npos; }));
}

// A PDF made by --watch is made again after an edit of an included file.
TEST(Output, WatchRemakesThePdf)
{
    Folder f;
    std::unique_ptr<Started> view = watch_document(f, "pdf", "p.pdf");
    std::string first;
    EXPECT_TRUE(eventually([&] { return !(first = f.read("p.pdf")).empty(); }));
    EXPECT_EQ(first.compare(0, 5, "%PDF-"), 0);
    f.write("part.txt", "Second version, a longer one.\n");
    EXPECT_TRUE(eventually([&] {
        std::string now = f.read("p.pdf");
        return !now.empty() && now != first;
    }));
}

// The terminal form is cleared and drawn anew for each run.
TEST(Output, WatchRedrawsTheTerminal)
{
    Folder f;
    f.write("doc.txt", "First version.\n");
    Started view(f, view_binary(), {"--watch", "doc.txt"}, -1, -1, "err.txt");
    const std::string clear = "\x1b[H\x1b[2J";
    auto last_screen = [&] {
        std::string out = f.read("stdout.txt");
        size_t at = out.rfind(clear);
        return at == std::string::npos ? "" : out.substr(at);
    };
    EXPECT_TRUE(
        eventually([&] { return last_screen().find("First version.") != std::string::npos; }));
    f.write("doc.txt", "Second version.\n");
    EXPECT_TRUE(
        eventually([&] { return last_screen().find("Second version.") != std::string::npos; }));
    EXPECT_EQ(last_screen().find("First version."), std::string::npos);
    EXPECT_NE(last_screen().find("---- page 1 "), std::string::npos);
}

}  // namespace
