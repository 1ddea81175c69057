// The output sink: every byte of formatted output leaves through outch.
#include "driver/driver.h"

#include "format/format.h"
#include "platform/platform.h"

// Filters each byte in outch, then hands it either to the tap or to the selected destinations.
// last_sent carries the previous byte from call to call, and close_output finishes the file.
bool dest_file = false, dest_console = false, dest_printer = false;
unsigned char last_sent = 0;
int outfile = -1;
const char* outfile_name = nullptr;
void (*output_tap)(unsigned char byte) = nullptr;

static void disk_full()
{
    msg("File output error; disk full?\n");
    plat_exit(1);
}

// The console shows a carriage return in front of every line feed.
static void to_console(unsigned char b)
{
    if (b == 10)
        console_put(13);
    console_put(b);
}

static void to_destinations(unsigned char b)
{
    if (dest_file && !file_putc(outfile, b))
        disk_full();
    // The console also serves as the default when no destination is selected.
    if (!(dest_file || dest_console || dest_printer) || dest_console)
        to_console(b);
    if (dest_printer)
        printer_put(b);
}

void outch(int byte)
{
    unsigned char b = static_cast<unsigned char>(byte);
    // Returning here leaves last_sent as it was, so suppressed bytes do not affect the carriage
    // return test.
    if (page_suppressed != 0)
        return;
    if (last_sent == 13 && b == 13)
        return;
    if (output_tap != nullptr)
        output_tap(b);
    else
        to_destinations(b);
    last_sent = b;
}

void close_output()
{
    if (!dest_file || outfile < 0)
        return;
    bool ok = file_putc(outfile, 26);
    // The call stands before && so that the file is closed even when the final byte failed.
    ok = file_close(outfile) && ok;
    outfile = -1;
    if (!ok) {
        msg("File output error; disk full?\n");
        note_failure();
    }
}
