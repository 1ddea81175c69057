// The run's encoding and charset, and the reset of the character area.
#include "text/encoding.h"

#include "base/limits.h"
#include "platform/platform.h"
#include "text/charmap.h"
#include "text/decode.h"

static CodeSet encoding_in;
static CodeSet charset_out;
const CodeSet& run_encoding = encoding_in;
const CodeSet& run_charset = charset_out;

void set_run_encoding(const CodeSet& set)
{
    encoding_in = set;
}

void set_run_charset(const CodeSet& set)
{
    charset_out = set;
}

static CodeSet utf8_set;

const CodeSet& utf8_codeset()
{
    return utf8_set;
}

static FileId written[DIVERSION_SLOTS];
static int written_count;

// The identity of the file name would open, or, for a file that the file
// system does not hold (kelvo-check keeps diversions in memory), one made
// of its name.
static FileId identity(const char* name)
{
    FileId id;
    if (read_name_id(name, &id))
        return id;
    uint64_t h = 1469598103934665603ull;   // FNV-1a
    for (const char* p = name; *p != 0; p++)
        h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
    return FileId{~0ull, h};
}

void note_written_in_utf8(const char* name)
{
    if (written_in_utf8(name))
        return;
    FileId id = identity(name);
    if (written_count == DIVERSION_SLOTS) {   // the oldest makes room
        for (int i = 1; i < DIVERSION_SLOTS; i++)
            written[i - 1] = written[i];
        written_count--;
    }
    written[written_count++] = id;
}

bool written_in_utf8(const char* name)
{
    if (written_count == 0)
        return false;
    FileId id = identity(name);
    for (int i = 0; i < written_count; i++)
        if (written[i].dev == id.dev && written[i].ino == id.ino)
            return true;
    return false;
}

void reset_encodings()
{
    find_codeset("utf-8", false, &utf8_set);
    written_count = 0;
    find_codeset("7bit", true, &encoding_in);
    find_codeset("utf-8", false, &charset_out);
    reset_charmap();
    reset_decoders();
}
