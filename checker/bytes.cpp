// The checker's scans of many bytes at once, 16 at a time where the processor can.
#include "checker/bytes.h"

#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kc {

namespace {

constexpr uint64_t ONES = 0x0101010101010101u, HIGH = 0x8080808080808080u;

// The top bit of each of the eight bytes of x that is zero.
uint64_t zero_bytes(uint64_t x)
{
    return ((x - ONES) & ~x) & HIGH;   // a borrow flags only bytes above a true zero
}

#ifdef __SSE2__
__m128i load16(const void* p)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

unsigned mask16(__m128i v)
{
    return static_cast<unsigned>(_mm_movemask_epi8(v));
}

// A bit for each of the 16 bytes at p that stops an ASCII stretch.
unsigned stretch_stops(const unsigned char* p)
{
    __m128i x = load16(p);
    return mask16(_mm_or_si128(x, _mm_or_si128(_mm_cmpeq_epi8(x, _mm_setzero_si128()),
                                               _mm_cmpeq_epi8(x, _mm_set1_epi8('\n')))));
}

// A bit for each of the 16 bytes at p that may be a control code.
unsigned code_bytes(const char* p)
{
    __m128i x = load16(p), low = _mm_set1_epi8(31);
    __m128i below = _mm_cmpeq_epi8(_mm_max_epu8(x, low), low);
    __m128i other = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(x, _mm_setzero_si128()), _mm_cmpeq_epi8(x, _mm_set1_epi8('\t'))),
        _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\r'))));
    return mask16(_mm_andnot_si128(other, below));
}
#endif

bool is_code_byte(unsigned char c)
{
    return c < 32 && c != 0 && c != '\t' && c != '\n' && c != '\r';
}

}   // namespace

int ascii_stretch_portable(const unsigned char* p, int n)
{
    int k = 0;
    for (uint64_t x; k + 8 <= n; k += 8) {
        std::memcpy(&x, p + k, 8);
        uint64_t stops = zero_bytes(x) | zero_bytes(x ^ ('\n' * ONES)) | (x & HIGH);
        if (stops != 0)   // the lowest flag is the first stop
            return k + __builtin_ctzll(stops) / 8;
    }
    while (k < n && p[k] != 0 && p[k] != '\n' && p[k] < 128)
        k++;
    return k;
}

int ascii_stretch(const unsigned char* p, int n)
{
#ifdef __SSE2__
    if (n >= 16) {
        int k = 0;
        for (; k + 16 <= n; k += 16)
            if (unsigned m = stretch_stops(p + k))
                return k + __builtin_ctz(m);
        // The last 16 bytes, over some already taken: none of those stops.
        unsigned m = stretch_stops(p + n - 16);
        return m != 0 ? n - 16 + __builtin_ctz(m) : n;
    }
#endif
    return ascii_stretch_portable(p, n);
}

bool holds_code_byte_portable(const char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (is_code_byte(static_cast<unsigned char>(p[i])))
            return true;
    return false;
}

bool holds_code_byte(const char* p, size_t n)
{
#ifdef __SSE2__
    if (n >= 16) {
        unsigned any = code_bytes(p + n - 16);
        for (size_t k = 0; k + 16 <= n; k += 16)
            any |= code_bytes(p + k);
        return any != 0;
    }
#endif
    return holds_code_byte_portable(p, n);
}

bool holds_blank_run_portable(const char* p, size_t n, int longest)
{
    int run = 0;
    for (size_t i = 0; i < n; ++i) {
        run = p[i] == ' ' ? run + 1 : 0;
        if (run > longest)
            return true;
    }
    return false;
}

bool holds_blank_run(const char* p, size_t n, int longest)
{
#ifdef __SSE2__
    if (longest < 16 && longest >= 0) {
        // A bit for each blank of two blocks in a row, the earlier low: a
        // run of longest + 1 blanks that ends in the later one begins in
        // one of them, and shows as a bit left by longest shifts.
        const __m128i blank = _mm_set1_epi8(' ');
        uint32_t before = 0, found = 0;
        size_t k = 0;
        for (;; k += 16) {
            unsigned m;
            if (k + 16 <= n) {
                m = mask16(_mm_cmpeq_epi8(load16(p + k), blank));
            } else {
                char last[16] = {};
                std::memcpy(last, p + k, n - k);
                m = mask16(_mm_cmpeq_epi8(load16(last), blank));
            }
            uint32_t both = before | (m << 16), run = both;
            for (int s = 1; s <= longest; ++s)
                run &= both >> s;
            found |= run;
            before = m;
            if (k + 16 >= n)
                return found != 0;
        }
    }
#endif
    return holds_blank_run_portable(p, n, longest);
}

}   // namespace kc
