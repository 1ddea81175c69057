// Console, printer, standard input, the page-pause key and the message stream.
#include "platform/platform.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/limits.h"
#include "base/messages.h"
#include "platform/safety.h"
#include "platform/taps.h"

// A buffered byte sink. A write error ends the run with a message naming
// the sink; a failed sink drops what it is given until it is reset.
struct Sink {
    int fd;
    bool failed;
    const char* what;   // "Console" or "Printer"
    int len;
    unsigned char buf[CONSOLE_BUF_SIZE];
};

static Sink console = {1, false, MSG_WHAT_CONSOLE, 0, {}};
static Sink printer = {-1, false, MSG_WHAT_PRINTER, 0, {}};

// Waits until fd takes more bytes (a non-blocking descriptor that is full).
static void wait_writable(int fd)
{
    struct pollfd p = {fd, POLLOUT, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

int write_all(int fd, const unsigned char* p, long n)
{
    files_settle();
    long done = 0;
    while (done < n) {
        ssize_t k = write(fd, p + done, static_cast<size_t>(n - done));
        if (k > 0)
            done += k;
        else if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            wait_writable(fd);
        else if (k == 0 || errno != EINTR)
            return k == 0 ? EIO : errno;
    }
    return 0;
}

// Writes out what the buffer holds. Returns 0, or the errno of a write error.
static int sink_write(Sink* s)
{
    int error = 0;
    if (s->fd >= 0 && !s->failed)
        error = write_all(s->fd, s->buf, s->len);
    s->len = 0;
    return error;
}

// Writes out the buffer; on a write error says so and returns false.
static bool sink_flush_reporting(Sink* s)
{
    int error = sink_write(s);
    if (error == 0)
        return true;
    s->failed = true;
    if (s == &printer)
        msg_outside(MSG_DEVICE_ERROR_NAMED, s->what, printer_name(), std::strerror(error));
    else
        msg_outside(MSG_DEVICE_ERROR, s->what, std::strerror(error));
    return false;
}

// Writes out the buffer; a write error ends the run.
static void sink_flush(Sink* s)
{
    if (!sink_flush_reporting(s))
        plat_exit(1);
}

static void sink_put(Sink* s, unsigned char b)
{
    if (writes_held)
        files_settle();
    if (s->failed)
        return;
    if (s->len >= CONSOLE_BUF_SIZE)
        sink_flush(s);
    s->buf[s->len++] = b;
}

void console_put(unsigned char b)
{
    sink_put(&console, b);
}

// Copies whole stretches between line feeds into the buffer; each line feed
// goes in behind its carriage return as two console_put would put them, so
// the buffer is written out at the same points as byte by byte.
void console_put_run(const unsigned char* p, int n)
{
    Sink* s = &console;
    if (writes_held)
        files_settle();
    for (int i = 0; i < n && !s->failed;) {
        if (s->len >= CONSOLE_BUF_SIZE)
            sink_flush(s);
        int room = CONSOLE_BUF_SIZE - s->len;
        int k = n - i < room ? n - i : room;
        const void* lf = std::memchr(p + i, 10, static_cast<size_t>(k));
        if (lf != nullptr)
            k = static_cast<int>(static_cast<const unsigned char*>(lf) - (p + i));
        std::memcpy(s->buf + s->len, p + i, static_cast<size_t>(k));
        s->len += k;
        i += k;
        if (lf != nullptr) {
            sink_put(s, 13);
            sink_put(s, 10);
            i++;
        }
    }
}

void console_flush()
{
    sink_flush(&console);
}

static MessageTap message_tap = nullptr;
static bool input_detached = false;

void set_message_tap(MessageTap tap)
{
    message_tap = tap;
}

void detach_input(bool on)
{
    input_detached = on;
}

static bool pause_to_stderr = false;

void pause_on_stderr(bool on)
{
    pause_to_stderr = on;
}

static bool quiet = false;
const bool& quiet_messages = quiet;

void set_quiet_messages(bool on)
{
    quiet = on;
}

// A message cut to MSG_TEXT_SIZE for the tap (n: the length it has whole):
// every such message quotes a name of any length between "<" and ">", so a
// cut text ends with "...>" and the line ends that close its format.
static void cut_for_tap(char* text, int n, const char* fmt)
{
    if (n < MSG_TEXT_SIZE)
        return;
    static const char cut[] = "...>";
    size_t len = std::strlen(fmt), ends = 0;
    while (ends < len && fmt[len - 1 - ends] == '\n')
        ends++;
    char* at = text + MSG_TEXT_SIZE - 1 - ends - (sizeof cut - 1);
    std::memcpy(at, cut, sizeof cut - 1);
    std::memset(at + sizeof cut - 1, '\n', ends);
}

// The message into out (size bytes), with the internal bytes of characters
// shown in UTF-8 when shown is true and some are given; returns the length
// it has whole.
static int format_shown(bool shown, char* out, int size, const char* fmt, va_list ap)
{
    if (!shown || !message_bytes_in_use())
        return std::vsnprintf(out, static_cast<size_t>(size), fmt, ap);
    static char formatted[MSG_SHOWN_SIZE];
    std::vsnprintf(formatted, sizeof formatted, fmt, ap);
    return show_text(formatted, out, size);
}

static void vmsg(bool shown, const char* fmt, va_list ap)
{
    count_message(fmt);
    console_flush();
    if (message_tap) {
        static char text[MSG_TEXT_SIZE];
        cut_for_tap(text, format_shown(shown, text, MSG_TEXT_SIZE, fmt, ap), fmt);
        message_tap(tap_context(), fmt, text);
        return;
    }
    if (shown && message_bytes_in_use()) {
        static char mapped[4 * MSG_SHOWN_SIZE];
        int n = format_shown(shown, mapped, sizeof mapped, fmt, ap);
        int kept = n < static_cast<int>(sizeof mapped) ? n : static_cast<int>(sizeof mapped) - 1;
        std::fwrite(mapped, 1, static_cast<size_t>(kept), stderr);
    } else {
        std::vfprintf(stderr, fmt, ap);
    }
    std::fflush(stderr);
}

void msg(const char* fmt, ...)
{
    files_settle();
    va_list ap;
    va_start(ap, fmt);
    vmsg(true, fmt, ap);
    va_end(ap);
}

void msg_outside(const char* fmt, ...)
{
    files_settle();
    va_list ap;
    va_start(ap, fmt);
    vmsg(false, fmt, ap);
    va_end(ap);
}

const char* printer_name()
{
    const char* env = std::getenv("KELVO_PRINTER");
    return env != nullptr ? env : "/dev/lp0";
}

// The entry of the printer's file when it is written beside (beside.cpp), or -1.
static int printer_beside = -1;

bool printer_open()
{
    if (printer.fd >= 0)
        return true;
    files_settle();
    if (std::getenv("KELVO_PRINTER") != nullptr)
        printer.fd = open_destination_fd(printer_name(), &printer_beside);
    else
        printer.fd = open(printer_name(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    printer.len = 0;
    return printer.fd >= 0;
}

bool sink_writes(FileId id)
{
    const Sink* sinks[] = {&console, &printer};
    for (const Sink* s : sinks) {
        if (s->fd >= 0 && fd_is_file(s->fd, id))
            return true;
    }
    return false;
}

bool printer_writes(const char* name)
{
    return printer.fd >= 0 && beside_is_target(printer_beside, name);
}

// Closes the printer; its file takes its name, whatever was written to it.
static bool printer_close()
{
    if (printer.fd >= 0)
        close(printer.fd);
    printer.fd = -1;
    printer.len = 0;
    bool named = printer_beside < 0 || beside_finish(printer_beside, true);
    printer_beside = -1;
    if (!named)
        msg(MSG_DEVICE_ERROR_NAMED, printer.what, printer_name(), std::strerror(errno));
    return named;
}

void printer_put(unsigned char b)
{
    if (printer.fd >= 0)
        sink_put(&printer, b);
}

void printer_flush()
{
    sink_flush(&printer);
}

// Standard input: one buffered text-mode reader.
static unsigned char in_buf[CONSOLE_BUF_SIZE];
static int in_pos = 0, in_len = 0;
static bool in_at_end = false;   // cleared by stdin_clear_eof
static bool in_eof_byte = false; // the byte 26 was read: the end for good
static bool in_tty = false;

static bool stdin_refill()
{
    if (in_at_end)
        return false;
    files_settle();
    ssize_t n;
    do {
        n = read(0, in_buf, sizeof in_buf);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        in_at_end = true;
        return false;
    }
    in_pos = 0;
    in_len = static_cast<int>(n);
    return true;
}

// Whether the byte after a carriage return can be looked at without waiting
// for a terminal that has nothing more to give.
static bool stdin_can_peek()
{
    return in_pos < in_len || (!in_tty && stdin_refill());
}

int stdin_getc()
{
    console_flush();
    if (input_detached || in_eof_byte || (in_pos >= in_len && !stdin_refill()))
        return -1;
    int c = in_buf[in_pos++];
    if (c == 26) {
        in_eof_byte = true;
        return -1;
    }
    if (c == 13 && stdin_can_peek() && in_buf[in_pos] == 10) {
        in_pos++;
        return 10;
    }
    return c;
}

void stdin_clear_eof()
{
    in_at_end = false;
}

// The terminal settings in force before the pause, put back by the signal
// handler when a signal ends the run during the wait.
static struct termios saved_term;
static volatile sig_atomic_t term_changed = 0;
static const int pause_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int PAUSE_SIGNALS = static_cast<int>(sizeof pause_signals / sizeof pause_signals[0]);
static struct sigaction old_actions[PAUSE_SIGNALS];

// Puts the terminal back, then lets the signal do what it did before the
// pause (end the program, or first remove the files written beside).
static void restore_and_die(int sig)
{
    if (term_changed)
        tcsetattr(0, TCSANOW, &saved_term);
    term_changed = 0;
    restore_saved_action(sig, pause_signals, old_actions, PAUSE_SIGNALS);
    raise(sig);   // blocked until this handler returns
}

static void catch_pause_signals(bool on)
{
    for (int i = 0; i < PAUSE_SIGNALS; i++) {
        if (!on) {
            sigaction(pause_signals[i], &old_actions[i], nullptr);
            continue;
        }
        sigaction(pause_signals[i], nullptr, &old_actions[i]);
        if (old_actions[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction sa = {};
        sa.sa_handler = restore_and_die;
        sa.sa_flags = static_cast<int>(SA_RESETHAND);
        sigemptyset(&sa.sa_mask);
        sigaction(pause_signals[i], &sa, nullptr);
    }
}

// One key from the terminal: no line editing and no echo while it waits.
static int terminal_key()
{
    if (tcgetattr(0, &saved_term) != 0)
        return stdin_getc();
    struct termios raw = saved_term;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_lflag |= ISIG;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    catch_pause_signals(true);
    term_changed = 1;
    tcsetattr(0, TCSANOW, &raw);
    int c = stdin_getc();
    tcsetattr(0, TCSANOW, &saved_term);
    term_changed = 0;
    catch_pause_signals(false);
    return c;
}

// The pause's bell or echoed key: on the console, or on standard error.
static void pause_put(unsigned char b)
{
    if (pause_to_stderr) {
        console_flush();
        std::fputc(b, stderr);
        std::fflush(stderr);
        return;
    }
    console_put(b);
    console_flush();
}

void pause_for_key()
{
    if (input_detached)
        return;
    files_settle();
    pause_put(7);
    printer_flush();
    stdin_clear_eof();
    int c = in_tty && in_pos >= in_len && !in_eof_byte ? terminal_key() : stdin_getc();
    if (c < 0)
        return;
    pause_put(static_cast<unsigned char>(c));
}

bool console_reset()
{
    files_settle();
    bool ok = sink_flush_reporting(&console);
    ok = sink_flush_reporting(&printer) && ok;
    ok = printer_close() && ok;
    console.failed = printer.failed = false;
    in_pos = in_len = 0;
    in_at_end = in_eof_byte = false;
    in_tty = isatty(0) != 0;
    return ok;
}

// A descriptor of 0, 1 and 2 that is closed is opened on /dev/null, so that
// no file the run opens takes its place. Standard input is opened for writing
// and the others for reading: any use of them fails as on a closed one.
void guard_standard_fds()
{
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        int got = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (got >= 0 && got != fd) {
            dup2(got, fd);
            close(got);
        }
    }
}
