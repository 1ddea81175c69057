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

// 0xFF in each of the 16 bytes of x that is below 32 but no line feed.
__m128i below_space(__m128i x)
{
    const __m128i low = _mm_set1_epi8(31);
    __m128i below = _mm_cmpeq_epi8(_mm_max_epu8(x, low), low);
    return _mm_andnot_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\n')), below);
}
#endif

bool is_code_byte(unsigned char c)
{
    return c < 32 && c != '\n';
}

}   // namespace

namespace {

// The top bit of each of the eight bytes at p that stops an ASCII stretch.
uint64_t stops8(const unsigned char* p)
{
    uint64_t x;
    std::memcpy(&x, p, 8);
    return zero_bytes(x) | zero_bytes(x ^ ('\n' * ONES)) | (x & HIGH);
}

}   // namespace

int ascii_stretch_portable(const unsigned char* p, int n)
{
    int k = 0;
    for (; k + 8 <= n; k += 8)
        if (uint64_t stops = stops8(p + k))   // the lowest flag is the first stop
            return k + __builtin_ctzll(stops) / 8;
    if (k < n && n >= 8) {   // the last eight, over some already taken: none of those stops
        uint64_t stops = stops8(p + n - 8);
        return stops != 0 ? n - 8 + __builtin_ctzll(stops) / 8 : n;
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

unsigned holds_portable(const char* p, size_t n, char a, char b)
{
    unsigned found = 0;
    for (size_t i = 0; i < n; ++i) {
        found |= is_code_byte(static_cast<unsigned char>(p[i])) ? HOLDS_CODE : 0;
        found |= p[i] == a || p[i] == b ? HOLDS_MARK : 0;
    }
    return found;
}

unsigned holds(const char* p, size_t n, char a, char b)
{
#ifdef __SSE2__
    if (n >= 16) {
        const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
        __m128i codes = _mm_setzero_si128(), marks = _mm_setzero_si128();
        for (size_t k = 0;; k += 16) {   // the last block over some bytes already taken
            const char* at = k + 16 <= n ? p + k : p + n - 16;
            __m128i x = load16(at);
            codes = _mm_or_si128(codes, below_space(x));
            marks = _mm_or_si128(marks, _mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)));
            if (k + 16 >= n)
                break;
        }
        return (mask16(codes) != 0 ? HOLDS_CODE : 0) | (mask16(marks) != 0 ? HOLDS_MARK : 0);
    }
#endif
    return holds_portable(p, n, a, b);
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

#ifdef __SSE2__
namespace {

// The bits of x that begin a run of `length` set bits, length at least 1.
uint32_t runs_of(uint32_t x, int length)
{
    int covered = 1;   // each bit of x stands for so many set bits from it
    for (; 2 * covered <= length; covered *= 2)
        x &= x >> covered;
    return x & (x >> (length - covered));
}

unsigned blanks16(const char* p)
{
    return mask16(_mm_cmpeq_epi8(load16(p), _mm_set1_epi8(' ')));
}

}   // namespace
#endif

bool holds_blank_run(const char* p, size_t n, int longest)
{
#ifdef __SSE2__
    if (n >= 16 && longest >= 0 && longest < 16) {
        // A bit for each blank of two blocks in a row, the earlier low: a run
        // of longest + 1 blanks that ends in the later one begins in one of them.
        uint32_t before = 0, found = 0;
        size_t k = 0;
        for (; k + 16 <= n; k += 16) {
            uint32_t m = blanks16(p + k);
            found |= runs_of(before | (m << 16), longest + 1);
            before = m;
        }
        if (k < n) {   // the last bytes, from the 16 that end the line
            uint32_t m = blanks16(p + n - 16) >> (16 - (n - k));
            found |= runs_of(before | (m << 16), longest + 1);
        }
        return found != 0;
    }
#endif
    return holds_blank_run_portable(p, n, longest);
}

}   // namespace kc
