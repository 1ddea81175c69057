// The text bytes above 127 read in UTF-8 as the formatter's decoder reads them.
#include <gtest/gtest.h>

#include <string>

#include "viewer/stream_charset.h"

namespace {

// The characters that the bytes (each above 127, or below to interrupt) read as.
std::u32string read_utf8(const std::string& bytes)
{
    kv::StreamCharset charset;
    charset.use_utf8();
    std::u32string out;
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        char32_t ch;
        if (b < 128) charset.interrupt();
        else if (charset.take(b, &ch)) out += ch;
    }
    return out;
}

TEST(StreamCharset, Utf8IsReadAsTheFormattersDecoderReadsIt)
{
    struct Case {
        const char* bytes;
        std::u32string chars;
    } cases[] = {
        {"\xc3\xa9\xe2\x80\x94\xf0\x9f\x98\x80", U"\u00e9\u2014\U0001F600"},
        {"\xf8\xff\xc0\xc1\xf5", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},   // lead bytes of no sequence
        {"\xe0\x80", U"\uFFFD"},                  // an overlong form
        {"\xed\xa0", U"\uFFFD"},                  // a surrogate
        {"\xf4\x90", U"\uFFFD"},                  // past U+10FFFF
        {"\x80\xbf", U"\uFFFD\uFFFD"},            // continuations alone
        {"\xc3\xc3\xa9", U"\u00e9"},              // a sequence cut by a new lead
        {"\xc3 \xc3\xa9", U"\u00e9"},             // or by ASCII
    };
    for (const Case& c : cases) EXPECT_EQ(read_utf8(c.bytes), c.chars) << c.bytes;
}

}  // namespace
