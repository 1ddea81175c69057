// Looking ahead in a source for the command that would close a definition.
#include "checker/lookahead.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/letter_case.h"
#include "base/limits.h"

namespace kc {

namespace {

// Most bytes of a file that a look ahead reads.
constexpr long LOOKAHEAD_MAX = 64L * 1024 * 1024;

// Follows the lines of a text given in pieces.
struct LineScan {
    long line = 1, from;
    int column = 0;   // characters of the line so far (the reader cuts at LINE_BUDGET)
    char head[3] = {0, 0, 0};
    const char* command;
    bool found = false;

    void take(unsigned char byte)
    {
        char c = static_cast<char>(byte & 0x7F);
        if (column < 3)
            head[column] = c;
        column++;
        if (c == '\n' || column >= LINE_BUDGET) {
            found = found || (line >= from && matches());
            if (c == '\n')
                line++;
            column = 0;
            head[0] = head[1] = head[2] = 0;
        }
    }
    bool matches() const
    {
        return head[0] == '.' && to_upper(static_cast<unsigned char>(head[1])) == command[0] &&
            to_upper(static_cast<unsigned char>(head[2])) == command[1];
    }
    bool done() { return found || (column > 0 && line >= from && column >= 3 && matches()); }
};

}   // namespace

bool command_follows(const std::string& text, long from, const char* command)
{
    LineScan scan;
    scan.from = from;
    scan.command = command;
    for (char c : text)
        scan.take(static_cast<unsigned char>(c));
    return scan.done();
}

bool command_follows_fd(int fd, long from, const char* command)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    LineScan scan;
    scan.from = from;
    scan.command = command;
    unsigned char buf[65536];
    for (off_t at = 0; at < LOOKAHEAD_MAX && !scan.found;) {
        ssize_t n = pread(fd, buf, sizeof buf, at);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            scan.take(buf[i]);
        at += n;
    }
    return scan.done();
}

}   // namespace kc
