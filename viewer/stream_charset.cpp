// Reading the text bytes above 127 in UTF-8 or a code page, one character a column.
#include "viewer/stream_charset.h"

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
    if (b < 0xC0) {   // a continuation byte
        if (need_ == 0) {
            *ch = U'\uFFFD';
            return true;
        }
        value_ = (value_ << 6) | (b & 0x3F);
        if (--need_ > 0) return false;
        *ch = value_;
        return true;
    }
    need_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    value_ = b & (0x3F >> need_);
    return false;
}

}  // namespace kv
