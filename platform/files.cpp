// Text-mode file streams on a fixed table of slots with static buffers.
//
// Reading folds carriage return + line feed into one line feed and ends at
// the byte 26; writing stores a line feed that does not follow a carriage
// return (the last byte written to the same stream) as carriage return +
// line feed. A written stream is buffered with the file's block size (at
// most STREAM_BUF_SIZE), so a write error shows at a buffer flush or at
// the close, as with a buffered stream of the C library. A regular file
// being read takes LARGE_READ_BUF_SIZE bytes at a read while no stream of
// the run writes it (a device or pipe, and a file the run writes, are read
// a block at a time). A stream written
// beside (a new file that nothing else knows) holds up to
// LARGE_STREAM_BUF_SIZE bytes instead, but writes what the block-sized
// buffer would have written before any other call of the layer that can
// show or change anything (files_settle), so that its writes, and where a
// failed one is noticed, are the same. A read error ends
// the reading like the end of the file and is kept for file_read_error. A
// stream written beside a file (platform/beside.cpp) writes a new file in
// its folder, which takes the file's name when the stream is closed: a
// diversion's only when nothing failed, the output file's in any case.
#include "platform/platform.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/limits.h"
#include "platform/safety.h"
#include "platform/taps.h"

static OpenTap open_tap = nullptr;
static ReadOpenTap read_open_tap = nullptr;

void set_open_taps(OpenTap open, ReadOpenTap read_open)
{
    open_tap = open;
    read_open_tap = read_open;
}

struct Stream {
    int fd;               // -1: slot free
    bool writing;
    bool at_end;          // reading: the file has no more bytes
    bool failed;          // writing: a write has failed
    bool keep;            // writing beside: the new file takes the name even after a failure
    int beside;           // writing: the entry of its target (beside.cpp), or -1
    int read_error;       // reading: the errno of a failed read, or 0
    bool regular;         // reading: a regular file
    FileId id;            // the file's device and inode: reading, or with a large buffer
    unsigned char last;   // writing: the last byte written
    int pos, len, cap;    // buffer: next byte to read, bytes held, block size
    unsigned char* in;    // reading: the buffer (buf, or a large one) and its size
    int in_size;
    // Writing: the buffer (buf, or a large one) and its size; its first
    // done bytes are those that a buffer of the block size has written.
    unsigned char* out;
    int size, done;
    WriteFailure on_failure;  // writing: the answer to a failed later write
    unsigned char buf[STREAM_BUF_SIZE];
};

static Stream streams[STREAM_SLOTS];
static bool streams_ready = false;
PutRoom put_rooms[STREAM_SLOTS];

static unsigned char large_bufs[LARGE_STREAM_BUFS][LARGE_STREAM_BUF_SIZE];
static Stream* large_owners[LARGE_STREAM_BUFS];
static unsigned char large_reads[LARGE_READ_BUFS][LARGE_READ_BUF_SIZE];
static Stream* large_readers[LARGE_READ_BUFS];
// The one stream whose done bytes are not written yet, or null. Until they
// are written, no other buffer takes a byte (the other streams get no room
// for the inline file_putc, the console and the printer look at
// writes_held), so that every stream writes, and holds for its close, what
// it would have with buffers of the block size.
static Stream* pending = nullptr;
bool writes_held = false;

// Counts the bytes that the inline file_putc has stored since the last call.
static void settle(Stream* s)
{
    unsigned char* put = put_rooms[s - streams].put;
    if (put == nullptr)
        return;
    int n = static_cast<int>(put - s->out);
    if (n > s->len) {
        s->len = n;
        s->last = put[-1];
    }
}

// Hands the room left in the block-sized part of the buffer of a stream
// being written to the inline file_putc; any other stream gets none.
static void offer_room(Stream* s)
{
    bool room = s->fd >= 0 && s->writing && !s->failed;
    put_rooms[s - streams].put = room ? s->out + s->len : nullptr;
    put_rooms[s - streams].end = room ? s->out + s->done + s->cap : nullptr;
}

// Takes the first free entry of a pool of n large buffers for s: its
// index, or -1 when all are taken.
static int claim(Stream** owners, int n, Stream* s)
{
    for (int i = 0; i < n; i++) {
        if (owners[i] == nullptr) {
            owners[i] = s;
            return i;
        }
    }
    return -1;
}

// Gives back what s holds of a pool of n large buffers.
static void give_back(Stream** owners, int n, const Stream* s)
{
    for (int i = 0; i < n; i++) {
        if (owners[i] == s)
            owners[i] = nullptr;
    }
}

// Gives a stream written beside a large buffer, when one is free.
static void take_large(Stream* s)
{
    struct stat st;
    if (fstat(s->fd, &st) != 0)
        return;
    s->id = file_id_of(st);
    int i = claim(large_owners, LARGE_STREAM_BUFS, s);
    if (i < 0)
        return;
    s->out = large_bufs[i];
    s->size = LARGE_STREAM_BUF_SIZE;
    offer_room(s);
}

// Gives a regular file being read a large read buffer, when one is free.
static void take_large_read(Stream* s)
{
    int i = claim(large_readers, LARGE_READ_BUFS, s);
    if (i < 0)
        return;
    s->in = large_reads[i];
    s->in_size = LARGE_READ_BUF_SIZE;
}

static void release();

static void clear_slot(Stream* s)
{
    give_back(large_owners, LARGE_STREAM_BUFS, s);
    give_back(large_readers, LARGE_READ_BUFS, s);
    if (pending == s)
        release();   // not reached: a close writes them out first
    s->fd = -1;
    s->writing = s->at_end = s->failed = s->keep = false;
    s->beside = -1;
    s->read_error = 0;
    s->regular = false;
    s->id = FileId{0, 0};
    s->last = 0;
    s->pos = s->len = s->cap = 0;
    s->out = s->buf;
    s->in = s->buf;
    s->in_size = STREAM_BUF_SIZE;
    s->size = s->done = 0;
    s->on_failure = nullptr;
}

static void init_streams()
{
    if (streams_ready)
        return;
    for (int i = 0; i < STREAM_SLOTS; i++)
        clear_slot(&streams[i]);
    streams_ready = true;
}

static Stream* stream_of(int h)
{
    if (static_cast<unsigned>(h) >= STREAM_SLOTS || !streams_ready)
        return nullptr;
    Stream* s = &streams[h];
    return s->fd >= 0 ? s : nullptr;
}

// Takes a free slot for fd; closes fd and returns -1 when the table is full.
static int take_slot(int fd, bool writing)
{
    init_streams();
    for (int i = 0; i < STREAM_SLOTS; i++) {
        if (streams[i].fd >= 0)
            continue;
        clear_slot(&streams[i]);
        streams[i].fd = fd;
        streams[i].writing = writing;
        struct stat st;
        int size = STREAM_BUF_SIZE;
        if (writing && fstat(fd, &st) == 0 && st.st_blksize > 0 && st.st_blksize < size)
            size = static_cast<int>(st.st_blksize);
        streams[i].cap = streams[i].size = size;
        offer_room(&streams[i]);
        return i;
    }
    close(fd);
    return -1;
}

// Takes a slot for a descriptor opened for reading and tells the read-open tap.
static int take_read_slot(const char* name, int fd)
{
    int h = take_slot(fd, false);
    if (h >= 0 && read_open_tap)
        read_open_tap(tap_context(), name, h);
    return h;
}

// The descriptor that the open tap, or the memory of a safe run, gives for
// name, or OPEN_NOT_TAKEN; -1 for a write that the safety rules refuse.
static int taken_open(const char* name, bool writing)
{
    if (writing && !write_allowed(name))
        return -1;
    int taken = open_tap ? open_tap(tap_context(), name, writing) : OPEN_NOT_TAKEN;
    return taken != OPEN_NOT_TAKEN ? taken : held_open(name, writing);
}

static int open_read(const char* name, bool included)
{
    files_settle();
    const int flags = included ? included_open_flags() : O_RDONLY | O_CLOEXEC;
    int taken = taken_open(name, false);
    if (taken != OPEN_NOT_TAKEN)
        return taken < 0 ? -1 : take_read_slot(name, taken);
    int fd = name[0] != 0 ? open(name, flags) : -1;
    if (fd < 0 && errno == ENOENT) {
        static char path[PATH_BUF_SIZE];
        bool last_missing;
        if (resolve_name(name, path, sizeof path, &last_missing) && !last_missing)
            fd = open(path, flags);
    }
    if (fd < 0 || (included && !included_read_allowed(fd)))
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return -1;
    }
    int h = take_read_slot(name, fd);
    if (h >= 0) {
        streams[h].id = file_id_of(st);
        streams[h].regular = S_ISREG(st.st_mode);
        if (streams[h].regular)
            take_large_read(&streams[h]);
    }
    return h;
}

int file_open_read(const char* name)
{
    return open_read(name, false);
}

int file_open_included(const char* name)
{
    return open_read(name, true);
}

int file_open_write(const char* name)
{
    files_settle();
    int taken = taken_open(name, true);
    int fd = taken != OPEN_NOT_TAKEN ? taken : open_write_fd(name);
    if (fd < 0)
        return -1;
    return take_slot(fd, true);
}

// Whether a read of s could show the bytes held back: it reads their file
// (as /proc/self/fd/N does), or what is no regular file.
static bool read_may_show_held(const Stream* s)
{
    return pending != nullptr
           && (!s->regular || (s->id.dev == pending->id.dev && s->id.ino == pending->id.ino));
}

// One read of up to size bytes into the stream's buffer, taken again
// when a signal interrupts it.
static ssize_t read_in(Stream* s, size_t size)
{
    ssize_t n;
    do {
        n = read(s->fd, s->in, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

// Reads the next buffer full (a block while a stream of the run writes the
// file); false at the end of the file or on an error. A large read that
// fails is made again a block at a time, from then on, so that every block
// before a spot that cannot be read is read as it was.
static bool refill(Stream* s)
{
    if (s->at_end)
        return false;
    if (read_may_show_held(s))
        files_settle();
    size_t size = static_cast<size_t>(s->in_size);
    if (size > STREAM_BUF_SIZE && stream_writes(s->id))
        size = STREAM_BUF_SIZE;
    ssize_t n = read_in(s, size);
    if (n < 0 && size > STREAM_BUF_SIZE) {
        s->in_size = STREAM_BUF_SIZE;
        n = read_in(s, STREAM_BUF_SIZE);
    }
    if (n <= 0) {
        s->at_end = true;
        s->read_error = n < 0 ? errno : 0;
        return false;
    }
    s->pos = 0;
    s->len = static_cast<int>(n);
    return true;
}

static int raw_getc(Stream* s)
{
    if (s->pos >= s->len && !refill(s))
        return -1;
    return s->in[s->pos++];
}

// file_getc for the bytes that need more than a look into the buffer: the
// end of the buffer, a carriage return and the byte 26.
static int __attribute__((noinline)) getc_slow(Stream* s)
{
    int c = raw_getc(s);
    if (c == 26) {
        s->at_end = true;
        s->pos = s->len;
        return -1;
    }
    if (c == 13 && (s->pos < s->len || refill(s)) && s->in[s->pos] == 10) {
        s->pos++;
        return 10;
    }
    return c;
}

int file_getc(int h)
{
    Stream* s = stream_of(h);
    if (s == nullptr || s->writing)
        return -1;
    if (s->pos < s->len) {
        int c = s->in[s->pos];
        if (c != 13 && c != 26) {
            s->pos++;
            return c;
        }
    }
    return getc_slow(s);
}

int file_peek(int h, const unsigned char** bytes)
{
    Stream* s = stream_of(h);
    if (s == nullptr || s->writing || (s->pos >= s->len && !refill(s)))
        return 0;
    *bytes = s->in + s->pos;
    return s->len - s->pos;
}

void file_skip(int h, int n)
{
    Stream* s = stream_of(h);
    if (s != nullptr && !s->writing && n > 0 && n <= s->len - s->pos)
        s->pos += n;
}

// Writes the first n bytes of the buffer; false, the stream failed, when
// a write fails.
static bool write_bytes(Stream* s, int n)
{
    int written = 0;
    while (written < n) {
        ssize_t k = write(s->fd, s->out + written, static_cast<size_t>(n - written));
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0) {
            s->failed = true;
            return false;
        }
        written += static_cast<int>(k);
    }
    return true;
}

// Writes the done bytes and keeps the rest at the front of the buffer;
// a failed stream holds nothing.
static bool write_done(Stream* s)
{
    bool ok = !s->failed && write_bytes(s, s->done);
    int rest = ok ? s->len - s->done : 0;
    std::memmove(s->out, s->out + s->done, static_cast<size_t>(rest));
    s->len = rest;
    s->done = 0;
    return ok;
}

// Holds back the done bytes of s: the other streams being written get no room.
static void hold(Stream* s)
{
    if (pending == s)
        return;
    pending = s;
    writes_held = true;
    for (Stream& t : streams) {
        if (&t != s && t.fd >= 0 && t.writing) {
            settle(&t);
            put_rooms[&t - streams].end = put_rooms[&t - streams].put;
        }
    }
}

// Ends the hold: every stream being written gets its room back.
static void release()
{
    pending = nullptr;
    writes_held = false;
    for (Stream& t : streams)
        offer_room(&t);
}

void files_settle()
{
    Stream* s = pending;
    if (s == nullptr)
        return;
    settle(s);
    release();
    bool ok = write_done(s);
    offer_room(s);
    if (!ok && s->on_failure != nullptr)
        s->on_failure();
}

// The block-sized part of the buffer is full, where a buffer of the block
// size is written. A large buffer keeps it while it has room for another
// block, but for the end-of-file byte 26 (at_once), whose put reports a
// failure of this write itself, as its closer expects.
static bool __attribute__((noinline)) block_full(Stream* s, bool at_once)
{
    if (pending != nullptr && (pending != s || at_once))
        files_settle();
    if (s->failed)
        return false;
    s->done = s->len;
    if (!at_once && s->size - s->len >= s->cap) {
        hold(s);
        return true;
    }
    if (pending == s)
        release();
    return write_done(s);
}

static bool put_raw(Stream* s, unsigned char b)
{
    if (s->failed)
        return false;
    if (s->len - s->done >= s->cap && !block_full(s, b == 26))
        return false;
    s->out[s->len++] = b;
    s->last = b;
    return true;
}

bool file_putc_slow(int h, unsigned char b)
{
    Stream* s = stream_of(h);
    if (s == nullptr || !s->writing)
        return false;
    settle(s);
    if (pending != nullptr && pending != s)
        files_settle();
    bool ok = (b != 10 || s->last == 13 || put_raw(s, 13)) && put_raw(s, b);
    offer_room(s);
    return ok;
}

int file_read_error(int h)
{
    Stream* s = stream_of(h);
    return s != nullptr && !s->writing ? s->read_error : 0;
}

// Whether a stream reads the file id.
static bool id_is_being_read(const FileId& id)
{
    for (int i = 0; streams_ready && i < STREAM_SLOTS; i++) {
        const Stream& s = streams[i];
        if (s.fd >= 0 && !s.writing && s.id.dev == id.dev && s.id.ino == id.ino)
            return true;
    }
    return false;
}

bool stream_writes(FileId id)
{
    for (int i = 0; streams_ready && i < STREAM_SLOTS; i++) {
        const Stream& s = streams[i];
        if (s.fd >= 0 && s.writing && fd_is_file(s.fd, id))
            return true;
    }
    return false;
}

bool file_is_being_read(const char* name)
{
    FileId id;
    return write_name_id(name, &id) && id_is_being_read(id);
}

bool target_is_being_read(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && id_is_being_read(file_id_of(st));
}

// A stream for fd, written beside the target of entry (-1: none); the
// new file is removed when no slot is free.
static int take_beside_slot(int fd, int entry, bool keep)
{
    int h = take_slot(fd, true);
    if (h < 0) {
        beside_finish(entry, false);
        return -1;
    }
    streams[h].beside = entry;
    streams[h].keep = keep;
    take_large(&streams[h]);
    return h;
}

int file_open_write_beside(const char* name)
{
    files_settle();
    int taken = taken_open(name, true);
    if (taken != OPEN_NOT_TAKEN)
        return taken < 0 ? -1 : take_slot(taken, true);
    static char path[PATH_BUF_SIZE];
    int entry;
    int fd = written_name(name, path, sizeof path) ? beside_make(path, &entry) : -1;
    return fd < 0 ? -1 : take_beside_slot(fd, entry, false);
}

int file_open_output(const char* name)
{
    files_settle();
    int taken = open_tap ? open_tap(tap_context(), name, true) : OPEN_NOT_TAKEN;
    if (taken != OPEN_NOT_TAKEN)
        return taken < 0 ? -1 : take_slot(taken, true);
    int entry;
    int fd = open_destination_fd(name, &entry);
    return fd < 0 ? -1 : take_beside_slot(fd, entry, true);
}

void file_on_write_failure(int h, WriteFailure action)
{
    Stream* s = stream_of(h);
    if (s != nullptr && s->writing)
        s->on_failure = action;
}

bool file_writes(int h, const char* name)
{
    Stream* s = stream_of(h);
    return s != nullptr && s->writing && beside_is_target(s->beside, name);
}

bool file_close(int h)
{
    Stream* s = stream_of(h);
    if (s == nullptr)
        return false;
    bool ok = true;
    if (s->writing) {
        settle(s);
        files_settle();
        s->done = s->len;
        ok = write_done(s);
    }
    if (close(s->fd) != 0)
        ok = false;
    bool take = ok || s->keep;
    if (s->beside >= 0 && !beside_finish(s->beside, take) && take)
        ok = false;
    bool was_read = !s->writing;
    clear_slot(s);
    offer_room(s);
    if (was_read)
        beside_copy_pending();   // a copy may have waited for this reader
    return ok;
}

void files_reset()
{
    init_streams();
    for (int i = 0; i < STREAM_SLOTS; i++) {
        if (streams[i].fd >= 0)
            file_close(i);
    }
}
