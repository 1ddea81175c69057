// Reading the text bytes above 127 in UTF-8 or a code page, one character a column.
#include "viewer/stream_charset.h"

#include "text/decode.h"

namespace kv {

void StreamCharset::use_utf8()
{
    on_ = utf8_ = true;
    need_ = 0;
}

void StreamCharset::use_page(const int32_t high[128])
{
    on_ = true;
    utf8_ = false;
    for (int i = 0; i < 128; ++i) high_[i] = high[i];
}

bool StreamCharset::take(unsigned char b, char32_t* ch)
{
    if (!utf8_) {
        *ch = high_[b - 128] >= 0 ? static_cast<char32_t>(high_[b - 128]) : U'\uFFFD';
        return true;
    }
    if (b < 0xC0 && need_ > 0) {   // a continuation byte
        if (b < lo_ || b > hi_) {   // out of the lead's range: the sequence is malformed
            need_ = 0;
            *ch = U'\uFFFD';
            return true;
        }
        value_ = (value_ << 6) | (b & 0x3F);
        lo_ = 0x80, hi_ = 0xBF;
        if (--need_ > 0) return false;
        *ch = value_;
        return true;
    }
    int lo, hi;
    int n = utf8_lead(b, &lo, &hi);
    if (n == 0) {   // a lone continuation byte, or one that begins no sequence
        need_ = 0;
        *ch = U'\uFFFD';
        return true;
    }
    need_ = n - 1;
    lo_ = lo, hi_ = hi;
    value_ = b & (0x3F >> need_);
    return false;
}

}  // namespace kv
