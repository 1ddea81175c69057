// kelvo-lsp: the language server of KELVO documents, on standard input and output.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/limits.h"
#include "base/version.h"
#include "platform/platform.h"

#include "lsp/server.h"

namespace {

const char* usage_text =
    "usage: kelvo-lsp [--stdio] [--safe]\n"
    "The language server of KELVO documents: speaks the Language Server Protocol\n"
    "on standard input and output. An editor starts it; see kelvo-lsp(1).\n"
    "  --stdio    the only transport (taken for the clients that pass it)\n"
    "  --safe     safe mode for documents that are not trusted, whatever the\n"
    "             setting kelvo.safe says: the runs take --safe, and nothing\n"
    "             read outside the document's folder is shown\n"
    "  --help     this text;  --version  the program's name and version\n";

// Bytes read from standard input at a time.
constexpr size_t READ_CHUNK = 65536;

// The protocol's output: standard output as it was at the start.
int channel = STDOUT_FILENO;

// Writes a framed message out, as the console writes; a write error means
// that the client is gone.
void send_bytes(const std::string& bytes)
{
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (write_all(channel, p, static_cast<long>(bytes.size())) != 0)
        _exit(1);
}

// Milliseconds until the next due run, or -1 to wait for input alone.
int wait_time(const klsp::Server& server)
{
    auto due = server.next_due();
    if (!due)
        return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*due - klsp::Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count()) + 1;
}

// Reads what standard input holds now; false at its end.
bool read_input(klsp::Framer* framer)
{
    static char buffer[READ_CHUNK];
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0)
        return errno == EINTR || errno == EAGAIN;
    framer->feed(buffer, static_cast<size_t>(n));
    return n > 0;
}

// Keeps the protocol's output to itself: standard output moves to another
// descriptor, and descriptor 1 goes to standard error, where a stray write
// of any library shows in the client's log instead of breaking a message.
void take_channel()
{
    int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd >= 0 && dup2(STDERR_FILENO, STDOUT_FILENO) >= 0)
        channel = fd;
}

int serve(bool safe)
{
    signal(SIGPIPE, SIG_IGN);
    take_channel();
    klsp::Server server([](const std::string& body) { send_bytes(klsp::framed(body)); }, safe);
    klsp::Framer framer;
    while (!server.exited()) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        int ready = poll(&in, 1, wait_time(server));
        if (ready > 0 && !read_input(&framer))
            server.input_ended();
        while (!server.exited())
            if (auto frame = framer.next())
                server.receive(*frame);
            else
                break;
        server.run_due(klsp::Clock::now());
    }
    return server.exit_status();
}

}   // namespace

int main(int argc, char** argv)
{
    bool safe = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(usage_text, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts("kelvo-lsp " KELVO_VERSION);
            return 0;
        }
        if (arg == "--safe") {
            safe = true;
            continue;
        }
        if (arg != "--stdio") {
            std::fprintf(stderr, "kelvo-lsp: unknown option \"%s\"\n%s", argv[i], usage_text);
            return 2;
        }
    }
    // A run on a keystroke may not keep the editor waiting long: the server's
    // own time budget, unless the user set one.
    setenv("KELVO_TIME_BUDGET", std::to_string(SERVER_TIME_BUDGET).c_str(), 0);
    return serve(safe);
}
