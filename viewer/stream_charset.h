// How kelvo-view reads the text's bytes above 127 (outside code sequences): in the run's charset.
#pragma once

#include <cstdint>

namespace kv {

// Off: the printer's own table reads them (code page 437). Else UTF-8, or
// a code page given by the character of each byte from 128 on (-1: none).
class StreamCharset {
public:
    void use_utf8();
    void use_page(const int32_t high[128]);
    bool on() const { return on_; }
    // Takes a byte above 127; true when it ends a character, in *ch (one
    // that the charset has none for, and a malformed UTF-8 sequence, as the
    // formatter's decoder finds it, read as U+FFFD).
    bool take(unsigned char b, char32_t* ch);
    // A byte below 128 ends an unfinished UTF-8 sequence.
    void interrupt() { need_ = 0; }

private:
    bool on_ = false;
    bool utf8_ = false;
    int32_t high_[128] = {};
    char32_t value_ = 0;
    int need_ = 0;   // continuation bytes still to come
    int lo_ = 0x80, hi_ = 0xBF;   // the range the next one must be in
};

}  // namespace kv
