// The output sink: every byte of formatted output leaves through outch.
#include "base/output.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/limits.h"
#include "base/messages.h"
#include "platform/platform.h"

static Destinations dest = {false, false, false, -1, nullptr};
const Destinations& destinations = dest;
static unsigned char last_sent = 0;
static void (*output_tap)(unsigned char byte) = nullptr;
static void (*output_run_tap)(const unsigned char* bytes, int n) = nullptr;
static bool suppressed = false;
static bool dropped = false;   // set_output_dropped
static bool silent = false;    // suppressed, or dropped with no stand-in to tell
static bool failed = false;
static struct {
    bool file_alone, console_alone;
} route = {false, true};

static void find_route()
{
    route.file_alone = output_tap == nullptr && dest.file && !dest.console && !dest.printer;
    route.console_alone = output_tap == nullptr && !dest.file && !dest.printer;
}

// What each internal byte from 128 on is sent as, once the character layer
// has given it to a character (or to a typed byte that stands elsewhere).
struct ByteOutput {
    unsigned char bytes[4];
    int n;            // 0: no byte in the charset, the stand-in "?"
    bool mapped, told, shown;
    int32_t cp;
    const char* charset;
};
static ByteOutput byte_output[CHAR_SLOTS];
static bool mapping = false;   // some byte is mapped
// The same for a run, for every byte: the bytes it is sent as and their
// count; 0 for a byte that needs mapped_bytes (the stand-in and its message).
struct SentAs {
    unsigned char bytes[4];
    int n;
};
struct SentTable {
    SentAs at[256];
};
static constexpr SentTable every_byte_as_itself()
{
    SentTable t{};
    for (int b = 0; b < 256; b++) {
        t.at[b].bytes[0] = static_cast<unsigned char>(b);
        t.at[b].n = 1;
    }
    return t;
}
static SentTable sent = every_byte_as_itself();
static SentAs* const sent_as = sent.at;
static bool stand_in = false;   // some byte is sent as the stand-in

// Whether the sinks return at once: on a page outside the range, or while
// the output is dropped and no byte can be the stand-in, whose first
// sending is told in a message.
static void find_silence()
{
    silent = suppressed || (dropped && !stand_in);
}

void set_byte_output(int b, const unsigned char* bytes, int n, int32_t cp, const char* charset,
                     bool shown)
{
    ByteOutput& o = byte_output[b - 128];
    o.n = n < 4 ? n : 4;
    for (int i = 0; i < o.n; i++)
        o.bytes[i] = bytes[i];
    o.mapped = true;
    o.told = false;
    o.cp = cp;
    o.charset = charset;
    o.shown = shown;
    mapping = true;
    SentAs& a = sent_as[b];
    for (int i = 0; i < 4; i++)
        a.bytes[i] = i < o.n ? o.bytes[i] : 0;
    a.n = o.n;
    stand_in = stand_in || o.n == 0;
    find_silence();
}

void select_console()
{
    dest.console = true;
    find_route();
}

void select_printer_destination()
{
    dest.printer = true;
    find_route();
}

static void disk_full();

void select_output_file(const char* name, int stream)
{
    file_on_write_failure(stream, disk_full);
    dest.outfile_name = name;
    dest.outfile = stream;
    dest.file = true;
    find_route();
}

void clear_destinations()
{
    dest.file = dest.console = dest.printer = false;
    find_route();
}

bool output_file_is(const char* name)
{
    return dest.file && file_writes(dest.outfile, name);
}

bool printer_file_is(const char* name)
{
    return dest.printer && printer_writes(name);
}

void set_output_tap(void (*tap)(unsigned char byte))
{
    output_tap = tap;
    find_route();
}

void set_output_run_tap(void (*tap)(const unsigned char* bytes, int n))
{
    output_run_tap = tap;
}

void set_output_dropped(bool on)
{
    dropped = on;
    find_silence();
}

unsigned char last_byte_sent()
{
    return last_sent;
}

void suppress_output(bool on)
{
    suppressed = on;
    find_silence();
}

bool output_suppressed()
{
    return suppressed;
}

void note_failure()
{
    failed = true;
}

bool run_failed()
{
    return failed;
}

void reset_output()
{
    last_sent = 0;
    dest = Destinations{false, false, false, -1, nullptr};
    find_route();
    suppressed = false;
    failed = false;
    for (ByteOutput& o : byte_output)
        o.mapped = false;
    mapping = false;
    stand_in = false;
    sent = every_byte_as_itself();
    find_silence();
}

static void __attribute__((noinline)) disk_full()
{
    msg(MSG_DISK_FULL);
    plat_exit(1);
}

// The console shows a carriage return in front of every line feed.
static void to_console(unsigned char b)
{
    if (b == 10)
        console_put(13);
    console_put(b);
}

// The console is the destination when no other is selected.
static void to_destinations(unsigned char b)
{
    if (dest.file && !file_putc(dest.outfile, b))
        disk_full();
    if (dest.console || !(dest.file || dest.printer))
        to_console(b);
    if (dest.printer)
        printer_put(b);
}

static void __attribute__((noinline)) send(unsigned char b)
{
    if (output_tap != nullptr)
        output_tap(b);
    else
        to_destinations(b);
    last_sent = b;
}

// Whether the output goes to the output file alone, or to the console alone
// (selected or by default), with no tap: found again by find_route whenever
// the destinations or the tap change.
static bool file_alone()
{
    return route.file_alone;
}

static bool console_alone()
{
    return route.console_alone;
}

// The usual byte, above the carriage return and the line feed, for the
// output file alone and with room in its buffer, or for the console alone,
// is stored there at once; any other byte for the output file alone goes
// to file_putc, and the rest takes send.
static inline __attribute__((always_inline)) void put_byte(unsigned char b)
{
    if (b > 13 && ((file_alone() && file_put_fast(dest.outfile, b)) || console_alone())) {
        if (!dest.file)
            console_put(b);
        last_sent = b;
        return;
    }
    if (b == 13 && last_sent == 13)
        return;
    if (file_alone()) {
        if (!file_putc(dest.outfile, b))
            disk_full();
        last_sent = b;
        return;
    }
    send(b);
}

static bool is_mapped(unsigned char b)
{
    return mapping && b >= 128 && byte_output[b - 128].mapped;
}

// The bytes that b is sent as into out (at most 4): a mapped byte's bytes
// in the charset, or the stand-in and, the first time, the message that
// names the character; any other byte as it stands. Returns their count.
static int mapped_bytes(unsigned char b, unsigned char* out)
{
    if (!is_mapped(b)) {
        out[0] = b;
        return 1;
    }
    ByteOutput& o = byte_output[b - 128];
    if (o.n == 0) {
        if (!o.told) {
            const char shown[2] = {static_cast<char>(b), 0};
            if (o.shown)
                msg(MSG_NO_CHAR_IN_CHARSET, shown, static_cast<unsigned>(o.cp), o.charset);
            else
                msg(MSG_NO_CODE_IN_CHARSET, static_cast<unsigned>(o.cp), o.charset);
            o.told = true;
        }
        out[0] = '?';
        return 1;
    }
    for (int i = 0; i < o.n; i++)
        out[i] = o.bytes[i];
    return o.n;
}

static void __attribute__((noinline)) put_mapped(unsigned char b)
{
    unsigned char out[4];
    int n = mapped_bytes(b, out);
    for (int i = 0; i < n; i++)
        put_byte(out[i]);
}

void outch(int byte)
{
    unsigned char b = static_cast<unsigned char>(byte);
    if (silent)
        return;
    if (__builtin_expect(mapping, 0) && is_mapped(b))
        put_mapped(b);
    else
        put_byte(b);
}

void outch_code(int byte)
{
    if (!silent)
        put_byte(static_cast<unsigned char>(byte));
}

// A run of n bytes (at least one) for the output file alone: what its buffer
// has room for at once, the rest through put_byte.
static inline void run_to_file(const unsigned char* p, int n)
{
    int i = file_put_run(dest.outfile, p, n);
    if (i > 0)
        last_sent = p[i - 1];
    for (; i < n; i++)
        put_byte(p[i]);
}

// A run of n bytes as they stand (none when n is 0), in as few writes as
// its destination takes.
static void outch_run_plain(const unsigned char* p, int n)
{
    if (n <= 0)
        return;
    if (file_alone()) {
        run_to_file(p, n);
        return;
    }
    if (console_alone()) {
        console_put_run(p, n);
        last_sent = p[n - 1];
        return;
    }
    if (output_tap != nullptr && output_run_tap != nullptr) {
        output_run_tap(p, n);
        last_sent = p[n - 1];
        return;
    }
    for (int i = 0; i < n; i++)
        put_byte(p[i]);
}

// How many of the eight bytes at p, from the first, are below 128.
static int low_bytes_of8(const unsigned char* p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    uint64_t high = w & 0x8080808080808080ull;
    if (high == 0)
        return 8;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return __builtin_ctzll(high) / 8;
#else
    int k = 0;
    while (p[k] < 128)
        k++;
    return k;
#endif
}

// One byte of a run with no stand-in, as it is sent, at o; returns the
// place behind it. Four bytes are stored whatever the count.
static inline unsigned char* sent_byte(unsigned char b, unsigned char* o)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    static_assert(sizeof(SentAs) == 8, "an entry is its four bytes and its count");
    uint64_t entry;   // one load: the bytes in the low half, the count in the high
    std::memcpy(&entry, &sent_as[b], 8);
    std::memcpy(o, &entry, 4);
    return o + (entry >> 32);
#else
    const SentAs& a = sent_as[b];
    std::memcpy(o, a.bytes, 4);
    return o + a.n;
#endif
}

#if defined(__SSE2__)
// The 16 bytes at p as they are sent, into out at k, some of them from 128
// on (their bits in high); returns the new k. With few of those the block
// is stored as it stands and, behind each of them, what follows it again
// where it now falls; with four or more, each half of eight is copied when
// all of it is below 128, else every byte of it goes by its entry. At most
// 64 bytes, and 16 more, are stored.
static inline int sent_block16(const unsigned char* p, __m128i v, unsigned high,
                               unsigned char* out, int k)
{
    unsigned more = high & (high - 1);
    more &= more - 1;
    if ((more & (more - 1)) != 0) {   // four or more
        unsigned char* o = out + k;
        for (int half = 0; half < 16; half += 8) {
            if (((high >> half) & 0xFF) == 0) {
                std::memcpy(o, p + half, 8);
                o += 8;
                continue;
            }
            for (int j = half; j < half + 8; j++)
                o = sent_byte(p[j], o);
        }
        return static_cast<int>(o - out);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), v);
    unsigned char rest[32] = {};
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), v);
    for (; high != 0; high &= high - 1) {
        int j = __builtin_ctz(high);
        const SentAs& a = sent_as[p[j]];
        std::memcpy(out + k + j, a.bytes, 4);
        k += a.n - 1;
        std::memcpy(out + k + j + 1, rest + j + 1, 16);
    }
    return k + 16;
}
#endif

// The n bytes at p of a run in which some bytes are mapped and none is
// the stand-in, as they are sent, into out: 16 bytes at a time (eight
// where there is no SSE2), copied as they stand when all are below 128,
// else as sent_block16 or the table gives them. With Flush, out holds
// MAPPED_RUN bytes and 80 more and goes out whenever MAPPED_RUN are in it;
// without, out has room for 4 * n + 80 bytes. Returns the end of what is
// left in out.
template <bool Flush>
static inline unsigned char* sent_run(const unsigned char* p, int n, unsigned char* out)
{
    int k = 0, i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (high == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), v);
            k += 16;
        } else {
            k = sent_block16(p + i, v, high, out, k);
        }
        if (Flush && k >= MAPPED_RUN) {
            outch_run_plain(out, k);
            k = 0;
        }
    }
#endif
    for (; i + 8 <= n; i += 8) {
        if (low_bytes_of8(p + i) == 8) {
            std::memcpy(out + k, p + i, 8);
            k += 8;
        } else {
            unsigned char* o = out + k;
            for (int j = 0; j < 8; j++)
                o = sent_byte(p[i + j], o);
            k = static_cast<int>(o - out);
        }
        if (Flush && k >= MAPPED_RUN) {
            outch_run_plain(out, k);
            k = 0;
        }
    }
    unsigned char* o = out + k;
    for (; i < n; i++)
        o = sent_byte(p[i], o);
    return o;
}

// A run in which some bytes are mapped and none is the stand-in: for the
// output file alone, straight into its buffer when it has room for the
// most the run can become; else through a buffer of its own, out by runs
// of MAPPED_RUN bytes or more.
static void __attribute__((noinline)) run_sent(const unsigned char* p, int n)
{
    unsigned char* room = file_alone() ? file_room(dest.outfile, 4L * n + 80) : nullptr;
    if (room != nullptr) {
        unsigned char* o = sent_run<false>(p, n, room);
        if (o > room)
            last_sent = o[-1];
        file_room_used(dest.outfile, o);
        return;
    }
    unsigned char out[MAPPED_RUN + 16 * 4 + 16];
    unsigned char* o = sent_run<true>(p, n, out);
    outch_run_plain(out, static_cast<int>(o - out));
}

// A run in which some bytes are mapped: its bytes, the mapped ones as they
// are sent, go out in runs of up to MAPPED_RUN bytes; the bytes below 128
// are copied eight at a time. Before a stand-in's first message, what came
// before it goes out.
static void __attribute__((noinline)) run_mapped(const unsigned char* p, int n)
{
    if (!stand_in) {
        run_sent(p, n);
        return;
    }
    unsigned char out[MAPPED_RUN + 8];
    int k = 0;
    for (int i = 0; i < n;) {
        if (p[i] < 128 && i + 8 <= n) {
            int low = low_bytes_of8(p + i);
            std::memcpy(out + k, p + i, 8);
            k += low;
            i += low;
        } else if (p[i] < 128) {
            out[k++] = p[i++];
        } else if (sent_as[p[i]].n > 0) {
            do {
                std::memcpy(out + k, sent_as[p[i]].bytes, 4);
                k += sent_as[p[i++]].n;
            } while (i < n && k < MAPPED_RUN && sent_as[p[i]].n > 0 && p[i] >= 128);
        } else {
            const ByteOutput& o = byte_output[p[i] - 128];
            if (!o.told) {
                outch_run_plain(out, k);
                k = 0;
            }
            k += mapped_bytes(p[i++], out + k);
        }
        if (k >= MAPPED_RUN) {
            outch_run_plain(out, k);
            k = 0;
        }
    }
    outch_run_plain(out, k);
}

// The usual run, for the output file alone with nothing mapped, is stored
// at once when the buffer has room for it.
void outch_run(const unsigned char* p, int n)
{
    if (silent || n <= 0)
        return;
    if (mapping) {
        run_mapped(p, n);
        return;
    }
    if (file_alone())
        run_to_file(p, n);
    else
        outch_run_plain(p, n);
}

// For the output file alone with nothing mapped, the run and then its
// carriage return go straight into the file's buffer where it has room.
void outch_run_cr(const unsigned char* p, int n)
{
    if (silent)
        return;
    if (!file_alone() || mapping) {
        outch_run(p, n);
        put_byte(13);
        return;
    }
    if (n > 0)
        run_to_file(p, n);
    if (last_sent != 13 && file_put_fast(dest.outfile, 13))
        last_sent = 13;
    else
        put_byte(13);
}

void outch_blanks(int n)
{
    static const unsigned char row[64] = {
        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    for (; n > 0; n -= static_cast<int>(sizeof row))
        outch_run(row, n < static_cast<int>(sizeof row) ? n : static_cast<int>(sizeof row));
}

// Line ends for the output file alone: up to FEED_RUN of them at a time
// stored at once. Every line feed among them follows a carriage return, in
// the run or as the byte sent last, so that the stream stores it as it
// stands, as file_putc would; a carriage return right behind one is left
// out, as put_byte leaves it out. What the buffer has no room for goes on
// through put_byte.
static void line_feeds_to_file(int n)
{
    static const unsigned char pairs[2 * FEED_RUN] = {
        13, 10, 13, 10, 13, 10, 13, 10, 13, 10, 13, 10, 13, 10, 13, 10,
        13, 10, 13, 10, 13, 10, 13, 10, 13, 10, 13, 10, 13, 10, 13, 10};
    static_assert(sizeof pairs == 2 * FEED_RUN, "one pair for each line end of a run");
    while (n > 0) {
        int k = n < FEED_RUN ? n : FEED_RUN;
        const unsigned char* p = last_sent == 13 ? pairs + 1 : pairs;
        int len = static_cast<int>(pairs + 2 * k - p);
        int i = file_put_run(dest.outfile, p, len);
        if (i > 0)
            last_sent = p[i - 1];
        for (; i < len; i++)
            put_byte(p[i]);
        n -= k;
    }
}

void outch_line_feeds(int n)
{
    if (silent)
        return;
    if (file_alone()) {
        line_feeds_to_file(n);
        return;
    }
    for (int i = 0; i < n; i++) {
        put_byte(13);
        put_byte(10);
    }
}

void close_output()
{
    if (!dest.file || dest.outfile < 0)
        return;
    bool ok = file_putc(dest.outfile, 26);
    ok = file_close(dest.outfile) && ok;
    dest.outfile = -1;
    if (!ok) {
        msg(MSG_DISK_FULL);
        note_failure();
    }
}
