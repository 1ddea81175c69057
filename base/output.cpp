// The output sink: every byte of formatted output leaves through outch.
#include "base/output.h"

#include "base/messages.h"
#include "platform/platform.h"

static Destinations dest = {false, false, false, -1, nullptr};
const Destinations& destinations = dest;
static unsigned char last_sent = 0;
static void (*output_tap)(unsigned char byte) = nullptr;
static bool suppressed = false;
static bool failed = false;

void select_console()
{
    dest.console = true;
}

void select_printer_destination()
{
    dest.printer = true;
}

void select_output_file(const char* name, int stream)
{
    dest.outfile_name = name;
    dest.outfile = stream;
    dest.file = true;
}

void clear_destinations()
{
    dest.file = dest.console = dest.printer = false;
}

bool output_file_is(const char* name)
{
    return dest.file && file_writes(dest.outfile, name);
}

bool printer_file_is(const char* name)
{
    return dest.printer && printer_writes(name);
}

void set_output_tap(void (*tap)(unsigned char byte))
{
    output_tap = tap;
}

unsigned char last_byte_sent()
{
    return last_sent;
}

void suppress_output(bool on)
{
    suppressed = on;
}

bool output_suppressed()
{
    return suppressed;
}

void note_failure()
{
    failed = true;
}

bool run_failed()
{
    return failed;
}

void reset_output()
{
    last_sent = 0;
    dest = Destinations{false, false, false, -1, nullptr};
    suppressed = false;
    failed = false;
}

static void __attribute__((noinline)) disk_full()
{
    msg(MSG_DISK_FULL);
    plat_exit(1);
}

// The console shows a carriage return in front of every line feed.
static void to_console(unsigned char b)
{
    if (b == 10)
        console_put(13);
    console_put(b);
}

// The console is the destination when no other is selected.
static void to_destinations(unsigned char b)
{
    if (dest.file && !file_putc(dest.outfile, b))
        disk_full();
    if (dest.console || !(dest.file || dest.printer))
        to_console(b);
    if (dest.printer)
        printer_put(b);
}

static void __attribute__((noinline)) send(unsigned char b)
{
    if (output_tap != nullptr)
        output_tap(b);
    else
        to_destinations(b);
    last_sent = b;
}

// Whether the output goes to the output file alone, or to the console alone
// (selected or by default), with no tap.
static bool file_alone()
{
    return output_tap == nullptr && dest.file && !dest.console && !dest.printer;
}

static bool console_alone()
{
    return output_tap == nullptr && !dest.file && !dest.printer;
}

// The usual byte, above the carriage return and the line feed, for the
// output file alone and with room in its buffer, or for the console alone,
// is stored there at once; any other byte for the output file alone goes
// to file_putc, and the rest takes send.
void outch(int byte)
{
    unsigned char b = static_cast<unsigned char>(byte);
    if (suppressed)
        return;
    if (b > 13 && ((file_alone() && file_put_fast(dest.outfile, b)) || console_alone())) {
        if (!dest.file)
            console_put(b);
        last_sent = b;
        return;
    }
    if (b == 13 && last_sent == 13)
        return;
    if (file_alone()) {
        if (!file_putc(dest.outfile, b))
            disk_full();
        last_sent = b;
        return;
    }
    send(b);
}

void outch_run(const unsigned char* p, int n)
{
    if (suppressed || n <= 0)
        return;
    if (console_alone()) {
        console_put_run(p, n);
        last_sent = p[n - 1];
        return;
    }
    int i = file_alone() ? file_put_run(dest.outfile, p, n) : 0;
    if (i > 0)
        last_sent = p[i - 1];
    for (; i < n; i++)
        outch(p[i]);
}

void close_output()
{
    if (!dest.file || dest.outfile < 0)
        return;
    bool ok = file_putc(dest.outfile, 26);
    ok = file_close(dest.outfile) && ok;
    dest.outfile = -1;
    if (!ok) {
        msg(MSG_DISK_FULL);
        note_failure();
    }
}
