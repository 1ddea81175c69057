// The run's encoding and charset, and the reset of the character area.
#include "text/encoding.h"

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

void reset_text()
{
    find_codeset("7bit", true, &encoding_in);
    find_codeset("utf-8", false, &charset_out);
    reset_charmap();
    reset_decoders();
}
