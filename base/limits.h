// Every fixed size and bound of the formatter, in one place.
#pragma once

#include <cstdint>

// Input line buffer: at most 254 characters and a terminating zero byte.
constexpr int LINE_SIZE = 255;
// A file name of a line as the system has it: its characters at up to four bytes each.
constexpr int OUTSIDE_NAME_SIZE = 4 * LINE_SIZE;
// Bytes behind a line's zero byte that a scan taking 16 bytes at a time may read.
constexpr int LINE_PAD = 16;
// Characters a line may hold, and steps the line reader may take for one line.
constexpr int LINE_BUDGET = 254;
// Push-back buffer slots; slot 0 is never used, so 254 entries fit.
constexpr int PUSHBACK_SLOTS = 255;
// Most push-back buffer slots that KELVO_PUSHBACK may set.
constexpr int PUSHBACK_MAX = 32767;
// Keyboard line: a typed piece, its newline and a zero byte.
constexpr int KEYBOARD_LINE_SIZE = 255;
// Longest piece of a typed line delivered at once.
constexpr int KEYBOARD_PIECE = 253;
// Name buffer of one reference: at most 255 characters and a zero byte.
constexpr int NAME_BUF_SIZE = 256;
// Longest answer kept from the prompt for an undefined string.
constexpr int ANSWER_MAX = 254;
// Digits the line reader writes for a register or page number.
constexpr int NUMBER_DIGITS = 10;
// Expansions in a row, with no character read from a file or the keyboard,
// after which the run is taken to expand without end.
constexpr int32_t EXPANSION_LIMIT = 10000;

// Definition pool size in bytes.
constexpr int TRTBL_SIZE = 2000;
// Room behind the pool that a bounded copy of one line may use before the
// copy's end is checked against the pool size (nothing there is ever kept).
constexpr int TRTBL_SLACK = 512;
// Largest pool that KELVO_POOL may set: every position in it and in the slack
// behind it stays a 16-bit position below NULLPOS.
constexpr int TRTBL_MAX = 65535 - TRTBL_SLACK;
// Room before the end of the pool below which the code-sequence reader warns that the pool is full.
constexpr int TRTBL_WARN_ROOM = 128;
// The used bytes beyond which that warning comes, for the pool of the default size.
constexpr int TRTBL_WARN = TRTBL_SIZE - TRTBL_WARN_ROOM;
// Depth of the stack of waiting source files.
constexpr int FSTACK_DEPTH = 4;
// Slots of the stream table for diversion files.
constexpr int DIVERSION_SLOTS = 64;
// Arguments of one macro call, $0 to $9.
constexpr int MACRO_ARGS = 10;
// Private copy of a macro's invoking line, and of a command's argument text.
constexpr int ARGCOPY_SIZE = 256;

// Slots of a parameter stack.
constexpr int PARAM_SLOTS = 4;
// The no-argument value of the argument reader.
constexpr int16_t NO_ARG = -32760;
// Largest page length (and most other line counts).
constexpr int16_t MAX_LINES = 135;
// Largest page number.
constexpr int16_t MAX_PAGE = 9999;
// Title buffer: three parts with their zero bytes.
constexpr int TITLE_SIZE = 255;

// Device line and restrike buffer: characters and their closing zero byte.
constexpr int DEVBUF_SIZE = 1024;
// Stretches of a device line that the count keeps for the sweep after it.
constexpr int STRETCH_MEMO = 64;
// Strike-through and underline rows.
constexpr int ROW_SIZE = 256;
// Positions of a row that reset_rows clears; marks beyond are not recorded.
constexpr int ROW_CLEAR = 255;
// First character that the translation and printer-code tables hold.
constexpr int TABLE_FIRST = 32;
// Entries of the translation and printer-code tables: characters 32 to 127,
// and the internal bytes 128 to 255 of the characters beyond ASCII.
constexpr int TABLE_CHARS = 224;
// Most codes in one code sequence.
constexpr int CODE_MAX = 126;
// Bytes that the output sink sends at once of a run in which characters are mapped.
constexpr int MAPPED_RUN = 1024;
// Line ends that the output sink stores into the output file at once.
constexpr int FEED_RUN = 16;
// Internal bytes (128 to 255) that stand for the characters beyond ASCII of a run.
constexpr int CHAR_SLOTS = 128;
// Bytes of a code page above ASCII (128 to 255).
constexpr int CODE_PAGE_HIGH = 128;
// Longest name of a character set, with its zero byte.
constexpr int CODESET_NAME_SIZE = 64;
// Bytes of a file's first two lines that are held back to find its declaration.
constexpr int DECLARATION_HOLD = 1024;
// Characters of one letter with the combining marks behind it that are composed at once.
constexpr int CLUSTER_MAX = 32;
// Characters whose composed form alone the decoders keep (a cache; any count works).
constexpr int COMPOSED_KEPT = 256;
// Decoders at once: the files of the file stack (FSTACK_DEPTH + 1) and the typed lines.
constexpr int DECODERS = FSTACK_DEPTH + 2;
// Largest number of fractional steps in one line.
constexpr int16_t FRSTEPS_MAX = 4;

// Stream table of the platform layer: 64 diversions, 5 source files, the output file and spares.
constexpr int STREAM_SLOTS = 80;
// Largest buffer of one file stream; a file with a smaller block size gets a buffer of that size.
constexpr int STREAM_BUF_SIZE = 8192;
// Large buffers for the streams written beside: the output file, a diversion onto a file read.
constexpr int LARGE_STREAM_BUFS = 2;
// Size of a large buffer, which writes several blocks of its file at a time.
constexpr int LARGE_STREAM_BUF_SIZE = 65536;
// Large read buffers for regular files that no stream of the run writes.
constexpr int LARGE_READ_BUFS = 2;
// Size of a large read buffer, which reads several blocks of its file at a time.
constexpr int LARGE_READ_BUF_SIZE = 65536;
// Buffers of the console, the printer and standard input.
constexpr int CONSOLE_BUF_SIZE = 4096;
// Longest path, with its zero byte, that the case-ignoring name resolution builds.
constexpr int PATH_BUF_SIZE = 4096;
// Longest message text, with its zero byte, that msg hands to the message tap.
constexpr int MSG_TEXT_SIZE = 1024;
// Longest message, with its zero byte, that msg shows with characters beyond
// ASCII mapped (a listing of the largest pool's one value); shown, each
// character may take four bytes.
constexpr int MSG_SHOWN_SIZE = 65535 + 1024;
// Path, with its zero byte, of a file written beside its target and of that
// target: a path as long as the system allows, and room for the new file's
// short name in the target's folder.
constexpr int BESIDE_PATH_SIZE = PATH_BUF_SIZE + 16;
// Path, with its zero byte, of a page in a folder written beside: the
// folder's path, a slash and the page's number.
constexpr int BESIDE_PAGE_PATH_SIZE = BESIDE_PATH_SIZE + 12;
// Files written beside their target at one time: every stream, the printer
// and kelvo-view's output.
constexpr int BESIDE_FILES = STREAM_SLOTS + 2;

// Folders of a run that a document's files may lie in: the current folder and
// two for each source named on the command line (as named, and resolved).
constexpr int RUN_FOLDERS = 64;
// Symbolic links followed one after another to find where a new file would be
// written, or the file that a link to nothing would create (the system's own
// limit on a path's links).
constexpr int LINK_HOPS = 40;
// Diversion files that a safe run holds in memory at one time.
constexpr int HELD_FILES = DIVERSION_SLOTS;
// Kinds of message that the budget of messages of one kind counts; past
// them, further kinds are not counted.
constexpr int MESSAGE_KINDS = 128;
// Lines read between two looks at the clock for the time budget.
constexpr int TIME_CHECK_LINES = 64;
// Seconds that a run with budgets may take, by default (KELVO_TIME_BUDGET).
constexpr int TIME_BUDGET = 30;
// Most seconds that KELVO_TIME_BUDGET may set: a day.
constexpr int TIME_BUDGET_MAX = 86400;
// Seconds that a run of the language server may take when KELVO_TIME_BUDGET
// is not set: it runs on every pause in typing and answers nothing meanwhile.
constexpr int SERVER_TIME_BUDGET = 5;
// KiB that the diversions of a run with budgets may write, by default (KELVO_DIVERSION_BUDGET).
constexpr int DIVERSION_BUDGET = 32768;
// Most KiB that KELVO_DIVERSION_BUDGET may set: 4 GiB.
constexpr int DIVERSION_BUDGET_MAX = 4194304;
// Messages of one kind that a run with budgets may print, by default (KELVO_MESSAGE_BUDGET).
constexpr int MESSAGE_BUDGET = 100000;
// Most messages of one kind that KELVO_MESSAGE_BUDGET may set.
constexpr int MESSAGE_BUDGET_MAX = 100000000;
