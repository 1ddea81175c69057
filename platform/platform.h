// The one layer that talks to the operating system: console, printer,
// standard input, the page-pause key, text-mode files and the message stream.
//
// Protocol: a run is started with plat_run, which calls the body and returns
// its exit status. plat_exit ends the run from anywhere (fatal errors, .AB,
// the usage text): every open stream is flushed and closed, without any
// end-of-file byte, and plat_run returns the status. Nothing below ever
// calls exit() itself, so a run can also be driven in-process (tests, fuzzing).
#pragma once

#include <cstdarg>
#include <cstring>

#include "base/limits.h"

// Formatted print to the message stream (standard error). The console is
// flushed first so that output and messages keep their order.
void msg(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A quiet run (kelvo --quiet) leaves out the sign-on, the progress lines
// and the closing "[O.K.]" of a diversion; the driver sets it for each run.
void set_quiet_messages(bool on);
extern const bool& quiet_messages;
// The same for a message whose texts come from outside the run (the
// command line, the environment): their bytes are shown as they stand.
void msg_outside(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// How msg shows an internal byte b (128 to 255) that stands for a
// character: as the n bytes given (its UTF-8, at most 4). Set by the
// character layer; a byte never given is shown as it stands.
void set_message_bytes(int b, const unsigned char* bytes, int n);
void clear_message_bytes();
bool message_bytes_in_use();
// Within the layer: text as msg shows it, into out (size bytes, cut to
// fit); returns the length it has whole.
int show_text(const char* text, char* out, int size);

// Console destination: standard output, raw bytes, buffered. A short write
// is continued and a descriptor that is not ready is waited for; a write
// error on the console or the printer ends the run with a message (exit
// status 1), and a failed sink takes nothing more until the next run.
void console_put(unsigned char b);
// The n bytes at p for the console, a carriage return put in before each
// line feed (as the output sink shows them).
void console_put_run(const unsigned char* p, int n);
void console_flush();
// Writes the n bytes at p to the descriptor fd as the console does: a short
// write is continued, EINTR retried, a descriptor that is not ready waited
// for. Returns 0, or the errno of the write error.
int write_all(int fd, const unsigned char* p, long n);

// Printer destination: KELVO_PRINTER, or /dev/lp0 when it is not set.
// printer_open returns false when it cannot be opened; printer_name gives
// the name that was tried. A printer path that is a regular file is written
// as the output file is (file_open_output) and takes its name when the run
// ends; printer_writes tells whether name is that file.
bool printer_open();
const char* printer_name();
bool printer_writes(const char* name);
void printer_put(unsigned char b);
void printer_flush();

// Standard input, one buffered text-mode reader (carriage return + line feed
// read as line feed, byte 26 read as the end). stdin_getc returns 0..255 or
// -1 at the end; stdin_clear_eof lets a terminal be read again.
int stdin_getc();
void stdin_clear_eof();

// Page pause: bell to standard output, flush console and printer, wait for
// one key (raw mode on a terminal), echo it. No wait at the end of input.
void pause_for_key();

// Text-mode files. Handles are small integers; -1 means no stream.
// Names are resolved ignoring the case of letters when they do not exist
// as written. file_getc returns 0..255 or -1 at the end (byte 26 ends it).
// file_putc stores a line feed that does not follow a carriage return as
// carriage return + line feed, and returns false when a write has failed.
// file_close flushes and closes, and returns false when the flush or close
// failed or any earlier write to the stream failed.
int file_open_read(const char* name);
// The same for the file of a .SO, which the safety rules of the run judge
// on the opened descriptor (platform/safety.h); -1 with last_refusal set
// when they refuse it.
int file_open_included(const char* name);
int file_open_write(const char* name);
int file_getc(int h);
inline bool file_putc(int h, unsigned char b);  // below
// A look into the buffer of a stream being read, for a reader that takes
// many bytes at once: file_peek sets *bytes to the bytes from the read
// position on (reading the next buffer full when it is empty) and returns
// their count, 0 at the end of the file. They are raw bytes: a 13 or 26
// among them must be left to file_getc. file_skip(h, n) takes the first n
// of them, as n calls of file_getc would.
int file_peek(int h, const unsigned char** bytes);
void file_skip(int h, int n);
bool file_close(int h);
// The errno of a read that failed on a stream being read (the stream then
// reads as ended), or 0.
int file_read_error(int h);

// A file's identity: its device and inode.
struct FileId {
    unsigned long long dev;
    unsigned long long ino;
};
// read_name_id: the file that file_open_read would open; write_name_id: the
// existing file that file_open_write would empty. false when there is none.
bool read_name_id(const char* name, FileId* id);
bool write_name_id(const char* name, FileId* id);
// Whether file_open_write could create or empty the file name, asked without
// touching it: the file is there, no folder and writable, or its folder is
// found and takes new files.
bool file_could_write(const char* name);
// Whether writing name would write the regular file that reading read
// would read (a folder or a device named twice is no such file).
bool same_file(const char* written, const char* read);
// Whether name (resolved for writing) is a file that a stream is reading.
bool file_is_being_read(const char* name);
// Opens a stream that writes a new file in the folder of the existing file
// name (resolved for writing, links followed), which takes the place of that
// file when the stream is closed without an error; on an error it is removed
// and the file stays as it was. Streams reading the old file go on reading
// what it held.
int file_open_write_beside(const char* name);
// Opens the output file of a run, created or emptied as by file_open_write.
// A regular file, or a name not there yet, is written beside as above and
// takes the name at the close, even after a failed write, so that a failed
// run leaves what it wrote; until then a reader of the name reads the old
// text. A file that no new file may replace (it has other hard links, it is
// another user's in a folder with the sticky bit, or its folder takes no
// new file) is given the new file's bytes instead, once no stream reads it.
// A device or a pipe is written in place.
int file_open_output(const char* name);
// Whether name (resolved for writing) is the file that the output stream h
// writes (by name, or by device and inode).
bool file_writes(int h, const char* name);
// A stream written beside makes its writes later than its puts, and a
// failed one then fails the stream as a failed put would; action is what
// the writer of h does at once when a file_putc fails (null: nothing), so
// that it still happens before anything else shows.
using WriteFailure = void (*)();
void file_on_write_failure(int h, WriteFailure action);

// file_putc stores a byte other than a line feed straight into the room
// left in the stream's buffer; everything else (a line feed, a full buffer,
// a failed or unknown stream) takes file_putc_slow. put == end: no room.
// file_put_fast is that first step alone: false when it stored nothing.
struct PutRoom {
    unsigned char* put;
    unsigned char* end;
};
extern PutRoom put_rooms[STREAM_SLOTS];
bool file_putc_slow(int h, unsigned char b);

inline bool file_put_fast(int h, unsigned char b)
{
    if (b == 10 || h < 0 || h >= STREAM_SLOTS || put_rooms[h].put == put_rooms[h].end)
        return false;
    *put_rooms[h].put++ = b;
    return true;
}

inline bool file_putc(int h, unsigned char b)
{
    return file_put_fast(h, b) || file_putc_slow(h, b);
}

// Stores as many of the n bytes at p as the room left in the stream's
// buffer holds, and returns how many; the rest is for file_putc. The
// bytes are stored as they stand: a line feed may be among them only right
// behind a carriage return (in the run, or as the byte sent last).
inline int file_put_run(int h, const unsigned char* p, int n)
{
    if (h < 0 || h >= STREAM_SLOTS || n <= 0)
        return 0;
    long room = put_rooms[h].end - put_rooms[h].put;
    int k = room < n ? static_cast<int>(room) : n;
    std::memcpy(put_rooms[h].put, p, static_cast<size_t>(k));
    put_rooms[h].put += k;
    return k;
}

// The room left in the stream's buffer when it holds at least need bytes,
// else null: the caller stores there (no line feed) and says with
// file_room_used where what it stored ends.
inline unsigned char* file_room(int h, long need)
{
    if (h < 0 || h >= STREAM_SLOTS || put_rooms[h].end - put_rooms[h].put < need)
        return nullptr;
    return put_rooms[h].put;
}

inline void file_room_used(int h, unsigned char* end)
{
    put_rooms[h].put = end;
}

// How names are matched beyond ASCII letters, case ignored: match(a, b, n)
// tells whether the name a and the n bytes at b differ at most in the case
// of their characters. The character layer sets it while the run reads
// characters (UTF-8 or a code page); null, as at seven bits: ASCII letters
// only.
using NameCaseMatch = bool (*)(const char* a, const char* b, size_t n);
void set_name_case_match(NameCaseMatch match);
// Within the layer: resolves name as the opens do (each missing path
// component replaced by the first entry of its folder, in byte order, that
// differs only in the case of letters) into out (size bytes). Returns false
// when a folder of the path cannot be found or out is too small; when only
// the last component is missing, it is kept as written and *last_missing is
// set. open_write_fd opens a name for writing (created or emptied) with this
// resolution and returns a descriptor, or -1.
bool resolve_name(const char* name, char* out, int size, bool* last_missing);
int open_write_fd(const char* name);
// Within the layer: the path that open_write_fd would open for name, into
// out (size bytes); false when there is none or it does not fit.
bool written_name(const char* name, char* out, int size);
// Within the layer, on paths (each into out, size bytes, false when the
// result does not fit): folder_of gives the folder that holds the file path
// (its path up to the last slash, "/" at the root, "." for a bare name);
// link_target the path that the symbolic link at path names, read relative
// to the link's folder (false too when path is no link); resolve_not_there
// the resolved path of a file not there yet (its folder resolved, its own
// name kept; size at least PATH_MAX, as realpath writes).
bool folder_of(const char* path, char* out, int size);
bool link_target(const char* path, char* out, int size);
bool resolve_not_there(const char* path, char* out, int size);
// Files written beside their target (beside.cpp), in a table of entries;
// within the layer, and for kelvo-view's files. beside_make makes a new file
// for the file that writing path writes (links resolved; the name
// kelvo-XXXXXX), in that file's folder, owned and permitted like it, and
// returns its descriptor with its entry in *entry, or -1 (errno set; an
// existing target that is no regular file or cannot be written is
// refused). A target with other hard links, another user's file in a
// folder with the sticky bit, and a file whose folder takes no new file
// (its new file is then made in TMPDIR, else /tmp) keep their inode: they
// are given the new file's bytes at the end. beside_make_folder makes, in
// the same way, a new folder beside path for numbered pages (any number):
// beside_page_open makes page number (from 1) and returns its descriptor;
// beside_page_place gives page number to the file name by the same rules.
// open_destination_fd opens name for a destination: beside when it is a
// regular file or not there yet, else as open_write_fd; *entry is -1 for a
// device or a pipe. beside_finish gives the new file the target's name or
// bytes (take) or removes it, and removes a folder with its pages left;
// it frees the entry and returns false when the target was not given the
// new text. A copy into a target that a stream still reads waits until no
// stream reads it (beside_copy_pending, called as a reader closes, and
// beside_end_run at the end of a run, false when a copy failed in the
// run). A failed copy leaves the new file and says so, naming it.
// target_is_being_read tells whether a stream reads the file at path.
// beside_is_target tells whether name is the entry's target (a name not
// there yet, through links to nothing too, by its folder and its name with
// case ignored). While new
// files exist, the signals that end the program remove them first;
// release_end_signals gives those signals back their actions when no new
// file is left. same_name_but_case compares two names as the
// case-ignoring lookup does.
int beside_make(const char* path, int* entry);
bool beside_make_folder(const char* path, int* entry);
int beside_page_open(int entry, int number);
bool beside_page_place(int entry, int number, const char* name);
int open_destination_fd(const char* name, int* entry);
bool beside_finish(int entry, bool take);
void beside_copy_pending();
bool beside_end_run();
bool target_is_being_read(const char* path);
bool beside_is_target(int entry, const char* name);
void release_end_signals();
// Whether reading the name read, which finds no file now, would find the
// file that writing the name written creates (the same folder, and names
// that differ at most in the case of letters), as a later run would.
bool read_would_find(const char* read, const char* written);
bool same_name_but_case(const char* a, const char* b);
// Within the layer, for a signal handler: gives sig back the action saved
// for it, saved[i] being the one of signals[i] (count of them);
// it calls sigaction alone.
struct sigaction;
void restore_saved_action(int sig, const int* signals, const struct sigaction* saved, int count);
// Within the layer: whether the file id is one that a stream being written
// (files.cpp), the console or the printer (console.cpp) writes.
bool stream_writes(FileId id);
bool sink_writes(FileId id);
// Within the layer: makes the writes, held back in the large buffer of a
// stream written beside, that a buffer of the block size would have made by
// now (and when one fails, the action given to file_on_write_failure).
// Every call that can show or change something outside the run makes it
// first: a message, a console or printer write, a read, an open, a close,
// the end of the run. A look at names, devices and inodes needs none: the
// bytes held back change no file's name or identity.
void files_settle();
// Within the layer: whether bytes are held back, so that the console and
// the printer must call files_settle before they take one.
extern bool writes_held;
// Within the layer: the identity of the file that st describes, and whether
// the file open on fd is the file id.
struct stat;
FileId file_id_of(const struct stat& st);
bool fd_is_file(int fd, FileId id);
// Within the layer: close every file stream, and reset console, printer
// and standard input (plat_run uses them at its start and its end).
// console_reset reports a write error of what was left in a buffer and then
// returns false. guard_standard_fds opens each of the descriptors 0, 1 and 2
// that is closed on /dev/null (0 for writing, 1 and 2 for reading, so that
// any use fails as on a closed descriptor) before the run opens anything.
void files_reset();
bool console_reset();
void guard_standard_fds();

// The value of an environment variable, nullptr when it is not set.
const char* env_value(const char* name);

// Ends the run with the given exit status (see above).
[[noreturn]] void plat_exit(int status);
// Runs body(argc, argv) as one run and returns its exit status; all streams
// are flushed and closed afterwards, and the layer is ready for another run.
//
// The longjmp rule: plat_exit jumps back here over every frame of the run,
// so no function that a run can reach (the body, the whole core, the output
// and code taps) may hold an object with a destructor, or anything that must
// be given back, on its stack. Such objects belong to the caller of plat_run.
int plat_run(int (*body)(int, char**), int argc, char** argv);
