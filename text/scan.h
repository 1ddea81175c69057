// The scanners that take 16 bytes at a time, and the byte sets they test.
//
// Each scanner has a portable path that reads the class table byte by byte
// and, on x86-64, an SSE2 path that tests 16 bytes at a time against the
// byte sets below; both give the same results (tests/unit/text_*_test.cpp).
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/params.h"
#include "text/chars.h"

// A set of bytes in the form that a 16-byte test takes: every byte from 0
// to up_to (none when it is -1) and the N listed bytes (-1: a place that
// holds none).
template <int N>
struct ByteSet {
    int up_to;
    int bytes[N];
};

template <int N>
constexpr bool in_byte_set(const ByteSet<N>& s, int c)
{
    bool in = c <= s.up_to;
    for (int i = 0; i < N; i++) in = in || c == s.bytes[i];
    return in;
}

// The bytes that end a word (CH_WORD_END).
inline ByteSet<4> word_end_set()
{
    return {-1, {0, ' ', '\t', '\n'}};
}

// The bytes that keep a word from being plain, besides those that end it
// (CH_NOT_PLAIN).
inline ByteSet<3> word_odd_set()
{
    return {32, {'#', pair_char(params.TC.s[0]), pair_char(params.CF.s[0])}};
}

// The bytes that end a stretch of the device line: the codes below 32 and
// the pair characters.
inline ByteSet<2> stretch_end_set()
{
    return {31, {pair_char(params.TC.s[0]), pair_char(params.CF.s[0])}};
}

// The characters, after the fold, that a run of fresh file bytes stops at:
// the zero (a byte that is dropped), the line feed, the carriage return and
// the line reader's stop character (its reference character).
inline ByteSet<3> run_stop_set(int stop)
{
    return {0, {'\n', '\r', stop >= 0 && stop < 128 ? stop : -1}};
}

// The raw byte at which a file's text ends.
constexpr int FILE_END_BYTE = 26;

#if defined(__SSE2__)
// A byte set as vectors: the listed bytes, a place that holds none filled
// with a member, and the range when there is one.
template <int N>
struct SetVectors {
    __m128i bytes[N];
    __m128i up_to;
    bool range;
};

template <int N>
inline SetVectors<N> set_vectors(const ByteSet<N>& s)
{
    int fill = s.up_to >= 0 ? 0 : s.bytes[0];
    SetVectors<N> v;
    for (int i = 0; i < N; i++)
        v.bytes[i] = _mm_set1_epi8(static_cast<char>(s.bytes[i] >= 0 ? s.bytes[i] : fill));
    v.up_to = _mm_set1_epi8(static_cast<char>(s.up_to));
    v.range = s.up_to >= 0;
    return v;
}

// 0xFF in each byte of v that is in the set.
template <int N>
inline __m128i in_set16(const SetVectors<N>& s, __m128i v)
{
    __m128i r = _mm_cmpeq_epi8(v, s.bytes[0]);
    for (int i = 1; i < N; i++) r = _mm_or_si128(r, _mm_cmpeq_epi8(v, s.bytes[i]));
    if (s.range) r = _mm_or_si128(r, _mm_cmpeq_epi8(_mm_min_epu8(v, s.up_to), v));
    return r;
}

inline unsigned mask16(__m128i v)
{
    return static_cast<unsigned>(_mm_movemask_epi8(v));
}

// The bits set in each byte value.
struct ByteBitCounts {
    unsigned char n[256];
};
constexpr ByteBitCounts make_byte_bit_counts()
{
    ByteBitCounts t{};
    for (int b = 0; b < 256; b++) t.n[b] = static_cast<unsigned char>((b & 1) + t.n[b / 2]);
    return t;
}
inline constexpr ByteBitCounts BYTE_BIT_COUNTS = make_byte_bit_counts();

// The bits set among the low 16 of x, a byte at a time from the table.
inline int bits16(unsigned x)
{
    return BYTE_BIT_COUNTS.n[x & 0xFFu] + BYTE_BIT_COUNTS.n[(x >> 8) & 0xFFu];
}
#endif

// Words.

// The length of the word at p, up to the first byte that ends a word; in
// *plain whether all of its characters are plain ones (mode 1).
inline int word_scan_bytes(const char* p, bool* plain)
{
    const uint16_t* bits = char_bits();
    uint16_t seen = 0;
    int k = 0;
    for (uint16_t b; ((b = bits[static_cast<unsigned char>(p[k])]) & CH_WORD_END) == 0; k++)
        seen |= b;
    *plain = (seen & CH_NOT_PLAIN) == 0;
    return k;
}

#if defined(__SSE2__)
// word_scan_bytes 16 bytes at a time: the word's end must be followed by
// at least 15 bytes that may be read.
inline int word_scan_blocks(const char* p, bool* plain)
{
    const auto end = set_vectors(word_end_set());
    const auto odd = set_vectors(word_odd_set());
    unsigned others = 0;
    for (int k = 0;; k += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
        unsigned ends = mask16(in_set16(end, v)), o = mask16(in_set16(odd, v));
        if (ends == 0) {
            others |= o;
            continue;
        }
        int n = __builtin_ctz(ends);
        others |= o & ((1u << n) - 1);
        *plain = others == 0;
        return k + n;
    }
}
#endif

// The word scanner for a line padded behind its end (LINE_PAD bytes).
inline int word_scan_padded(const char* p, bool* plain)
{
#if defined(__SSE2__)
    return word_scan_blocks(p, plain);
#else
    return word_scan_bytes(p, plain);
#endif
}

// The words of a whole line at once: a bit for each place of the line,
// in the ends the bytes that end a word (and every place from the zero byte
// on), in the odd ones those that keep a word from being plain (among
// them those that end one).
constexpr int LINE_MARK_WORDS = (LINE_SIZE + LINE_PAD + 63) / 64;
struct LineMarks {
    uint64_t ends[LINE_MARK_WORDS];
    uint64_t odd[LINE_MARK_WORDS];
};

inline void set_mark(uint64_t* bits, int i)
{
    bits[i / 64] |= uint64_t{1} << (i % 64);
}

inline void clear_marks(LineMarks* m)
{
    for (int i = 0; i < LINE_MARK_WORDS; i++) m->ends[i] = m->odd[i] = 0;
}

// Every place from the zero byte at n - 1 on ends a word.
inline void mark_line_end(int n, LineMarks* m)
{
    int w = (n - 1) / 64;
    m->ends[w] |= ~uint64_t{0} << ((n - 1) % 64);
    for (w++; w < LINE_MARK_WORDS; w++) m->ends[w] = ~uint64_t{0};
}

// The marks of the first n bytes of p, n at most LINE_SIZE, the last one
// the zero byte, a byte at a time.
inline void mark_line_bytes(const char* p, int n, LineMarks* m)
{
    clear_marks(m);
    const uint16_t* bits = char_bits();
    for (int k = 0; k < n; k++) {
        uint16_t b = bits[static_cast<unsigned char>(p[k])];
        if (b & CH_WORD_END) set_mark(m->ends, k);
        if (b & CH_NOT_PLAIN) set_mark(m->odd, k);
    }
    mark_line_end(n, m);
}

#if defined(__SSE2__)
// mark_line_bytes 16 bytes at a time: the line must be padded behind its
// zero byte (LINE_PAD).
inline void mark_line_blocks(const char* p, int n, LineMarks* m)
{
    clear_marks(m);
    const auto end = set_vectors(word_end_set());
    const auto odd = set_vectors(word_odd_set());
    for (int k = 0; k < n; k += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
        m->ends[k / 64] |= uint64_t{mask16(in_set16(end, v))} << (k % 64);
        m->odd[k / 64] |= uint64_t{mask16(in_set16(odd, v))} << (k % 64);
    }
    mark_line_end(n, m);
}
#endif

// The marks of a line padded behind its zero byte.
inline void mark_line(const char* p, int n, LineMarks* m)
{
#if defined(__SSE2__)
    mark_line_blocks(p, n, m);
#else
    mark_line_bytes(p, n, m);
#endif
}

// The first place from i on whose bit in bits is set; LINE_MARK_WORDS * 64
// when none is.
inline int next_set_mark(const uint64_t* bits, int i)
{
    int w = i / 64;
    uint64_t x = bits[w] & (~uint64_t{0} << (i % 64));
    while (x == 0) {
        if (++w == LINE_MARK_WORDS) return LINE_MARK_WORDS * 64;
        x = bits[w];
    }
    return w * 64 + __builtin_ctzll(x);
}

// The same for a clear bit.
inline int next_clear_mark(const uint64_t* bits, int i)
{
    int w = i / 64;
    uint64_t x = ~bits[w] & (~uint64_t{0} << (i % 64));
    while (x == 0) {
        if (++w == LINE_MARK_WORDS) return LINE_MARK_WORDS * 64;
        x = ~bits[w];
    }
    return w * 64 + __builtin_ctzll(x);
}

// The words of a marked line, in order, by their edges: word i from
// edge[2 * i] (its first byte) up to edge[2 * i + 1] (the byte that ends
// it). A word takes at least one byte and is followed by one that ends it,
// so a line holds at most half its bytes.
constexpr int LINE_WORDS_MAX = (LINE_SIZE + 1) / 2;
struct LineWords {
    int16_t edge[2 * LINE_WORDS_MAX];
    int count;
};

// The places whose bit is set in x, from base on, into at; two a round,
// since the edges of a word come in pairs.
inline int take_bits(uint64_t x, int base, int16_t* at)
{
    int k = 0;
    while (x != 0) {
        at[k] = static_cast<int16_t>(base + __builtin_ctzll(x));
        x &= x - 1;
        if (x == 0) return k + 1;
        at[k + 1] = static_cast<int16_t>(base + __builtin_ctzll(x));
        x &= x - 1;
        k += 2;
    }
    return k;
}

// The words of the n bytes that m marks (the last one the zero byte): an
// edge is where a byte's end mark differs from the one before it, the
// place before the line counting as an end; starts and stops alternate.
inline void line_words(const LineMarks* m, int n, LineWords* words)
{
    uint64_t before = 1;
    int edges = 0;
    for (int w = 0; w <= (n - 1) / 64; w++) {
        uint64_t e = m->ends[w];
        edges += take_bits(e ^ ((e << 1) | before), w * 64, words->edge + edges);
        before = e >> 63;
    }
    words->count = edges / 2;
}

// Whether a byte within a word of the line keeps it from being plain.
inline bool any_odd_in_words(const LineMarks* m)
{
    uint64_t odd = 0;
    for (int w = 0; w < LINE_MARK_WORDS; w++) odd |= m->odd[w] & ~m->ends[w];
    return odd != 0;
}

// Stretches.

// A stretch: the printable characters and blanks at the start of a line,
// up to the first character of any other class (a code below 32, TC, CF).
struct Stretch {
    int length;    // characters
    int last;      // position of the last printable one, -1 when none
    int printable; // printable characters
};

// The rest of the stretch at p, byte by byte, from where s has got to; at
// most room characters.
inline Stretch stretch_bytes(const unsigned char* p, int room, Stretch s)
{
    const uint16_t* bits = char_bits();
    int n = s.length, blanks = 0;
    for (; n < room && (bits[p[n]] & (CH_BELOW_SPACE | CH_PAIR)) == 0; n++) blanks += p[n] == ' ';
    int last = n - 1;
    while (last >= s.length && p[last] == ' ') last--;
    if (last < s.length) last = s.last;
    return {n, last, s.printable + (n - s.length) - blanks};
}

// What a stretch scan tests, made once for the present TC and CF, so that a
// caller that finds many stretches in a row builds it once: on x86-64 the
// bytes that end a stretch as vectors.
struct StretchScan {
#if defined(__SSE2__)
    SetVectors<2> ends;
#endif
};

inline StretchScan stretch_scan()
{
    StretchScan s{};
#if defined(__SSE2__)
    s.ends = set_vectors(stretch_end_set());
#endif
    return s;
}

#if defined(__SSE2__)
// The stretch at p, 16 bytes at a time while 16 of the room are left, into
// *s; true when it found the stretch's end.
inline bool stretch_blocks(const StretchScan& scan, const unsigned char* p, int room, Stretch* s)
{
    const auto& end = scan.ends;
    const __m128i blank = _mm_set1_epi8(' ');
    for (int i = 0; i + 16 <= room; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i ends = in_set16(end, v);
        unsigned e = mask16(ends), marks = mask16(_mm_or_si128(ends, _mm_cmpeq_epi8(v, blank)));
        int n = e != 0 ? __builtin_ctz(e) : 16;
        unsigned shown = ~marks & ((1u << n) - 1);   // the printable ones before the end
        s->printable += bits16(shown);
        if (shown != 0) s->last = i + 31 - __builtin_clz(shown);
        s->length = i + n;
        if (e != 0) return true;
    }
    return false;
}
#endif

// The stretch at p, of at most room characters, with a scan made for the
// present TC and CF.
inline Stretch find_stretch(const StretchScan& scan, const unsigned char* p, int room)
{
    Stretch s = {0, -1, 0};
#if defined(__SSE2__)
    if (stretch_blocks(scan, p, room, &s)) return s;
#else
    (void)scan;
#endif
    return stretch_bytes(p, room, s);
}

// find_stretch without the count of printable characters: the stretch's
// length, and in *last the position of its last printable one (-1 when
// none).
inline int find_stretch_end(const unsigned char* p, int room, int* last)
{
    Stretch s = {0, -1, 0};
#if defined(__SSE2__)
    const auto end = set_vectors(stretch_end_set());
    const __m128i blank = _mm_set1_epi8(' ');
    int block = 0;
    unsigned shown = 0;   // the printable ones of the last block that has one
    for (; s.length + 16 <= room; s.length += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + s.length));
        unsigned e = mask16(in_set16(end, v));
        unsigned printable = ~mask16(_mm_cmpeq_epi8(v, blank)) & (e != 0 ? (e & -e) - 1 : 0xFFFFu);
        if (printable != 0) {
            block = s.length;
            shown = printable;
        }
        if (e != 0) {
            *last = shown != 0 ? block + 31 - __builtin_clz(shown) : -1;
            return s.length + __builtin_ctz(e);
        }
    }
    if (shown != 0) s.last = block + 31 - __builtin_clz(shown);
#endif
    s = stretch_bytes(p, room, s);
    *last = s.last;
    return s.length;
}

// Runs of fresh file bytes.

// What each raw byte does to a run: goes on, ends it (left unread) or ends
// it when taken, as the fold and run_stop_set make it for the stop. A run
// of a source that is decoded (ascii) also stops before every byte above 127.
enum RunClass { RUN_ON = 0, RUN_STOP_BEFORE = 1, RUN_STOP_BEHIND = 2 };
const unsigned char* run_classes(int stop, bool ascii);

// What a run tests, made once for its stop and whether it is ascii: the
// byte classes and, on x86-64, the stop set as vectors, so that a caller
// that takes many runs in a row builds them once.
struct RunScan {
    const unsigned char* what;
    bool ascii;
#if defined(__SSE2__)
    SetVectors<3> stops;
#endif
};

inline RunScan run_scan(int stop, bool ascii)
{
    RunScan s;
    s.what = run_classes(stop, ascii);
    s.ascii = ascii;
#if defined(__SSE2__)
    s.stops = set_vectors(run_stop_set(stop));
#endif
    return s;
}

// The bytes of a run from where k has got to, folded into buf, byte by
// byte; returns the run's length.
inline int run_bytes_of(const RunScan& s, const unsigned char* bytes, char* buf, int n, int k)
{
    const unsigned char* what = s.what;
    while (k < n && what[bytes[k]] == RUN_ON) {
        buf[k] = static_cast<char>(fold_fresh_byte(bytes[k]));
        k++;
    }
    if (k < n && what[bytes[k]] == RUN_STOP_BEHIND) {
        buf[k] = static_cast<char>(fold_fresh_byte(bytes[k]));
        k++;
    }
    return k;
}

inline int run_bytes(const unsigned char* bytes, char* buf, int n, int stop, bool ascii, int k)
{
    return run_bytes_of(run_scan(stop, ascii), bytes, buf, n, k);
}

#if defined(__SSE2__)
// The fold of 16 bytes at once, as fold_fresh_byte folds each.
inline __m128i fold_fresh16(__m128i v)
{
    return _mm_and_si128(v, _mm_set1_epi8(SEVEN_BITS));
}

// The bytes that go on from the start of the n at bytes, 16 at a time as
// long as 16 are left, folded into buf; stops at the first byte that may
// end the run, with the rest of its block copied too.
inline int run_blocks_of(const RunScan& s, const unsigned char* bytes, char* buf, int n)
{
    const __m128i eof = _mm_set1_epi8(FILE_END_BYTE);
    const unsigned high = s.ascii ? 0xFFFFu : 0;
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
        __m128i c = fold_fresh16(v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(buf + k), c);
        unsigned ends = mask16(_mm_or_si128(in_set16(s.stops, c), _mm_cmpeq_epi8(v, eof))) | (mask16(v) & high);
        if (ends != 0) return k + __builtin_ctz(ends);
    }
    return k;
}

inline int run_blocks(const unsigned char* bytes, char* buf, int n, int stop, bool ascii)
{
    return run_blocks_of(run_scan(stop, ascii), bytes, buf, n);
}
#endif

// The run of fresh file bytes at the start of the n at bytes, folded into
// buf: it stops before a byte that folds to zero, a carriage return or stop,
// before the end byte and, when ascii, before a byte above 127; and behind
// one that folds to a line feed. Returns its length.
inline int scan_run(const RunScan& s, const unsigned char* bytes, char* buf, int n)
{
    int k = 0;
#if defined(__SSE2__)
    k = run_blocks_of(s, bytes, buf, n);
#endif
    return run_bytes_of(s, bytes, buf, n, k);
}

inline int fresh_run(const unsigned char* bytes, char* buf, int n, int stop, bool ascii = false)
{
    return scan_run(run_scan(stop, ascii), bytes, buf, n);
}
