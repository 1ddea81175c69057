// Every message text of the formatter, in one table: what it says on the
// message stream, word for word, and what --help and --version print. A
// text changes here or nowhere. The header includes only the version (a
// header of base/ that includes nothing), so that every folder, platform/
// too, may use it.
#pragma once

#include "base/version.h"

// Output sink.
constexpr char MSG_DISK_FULL[] = "File output error; disk full?\n";
// A file that keeps its links, owner and mode is given the run's bytes at the end.
constexpr char MSG_COPY_BACK_FAILED[] = "Can't write <%s>: %s; what was written for it stays in <%s>\n";
// mapped_bytes takes this text when set_byte_output marked the character as shown, and prints it
// once until that byte is set again; later occurrences still go out as ?. The first %s gets a
// one-character string holding the internal byte itself. The width in %04X is a minimum: 0xE9
// gives U+00E9, 0x1F600 gives U+1F600.
constexpr char MSG_NO_CHAR_IN_CHARSET[] = "No character %s (U+%04X) in %s; printed as ?\n";
// For a character not marked as shown: it takes two arguments where the text above takes three, so
// the two formats cannot be swapped without changing the call.
constexpr char MSG_NO_CODE_IN_CHARSET[] = "No character U+%04X in %s; printed as ?\n";

// The run driver and the command line.
constexpr char MSG_SIGN_ON_1[] = "KELVO batch text formatter " KELVO_VERSION "\n";
constexpr char MSG_SIGN_ON_2[] = "Fills, justifies and pages dot-command source files for a character printer.\n";
// The marks and option letters are spelled out again in TEXT_HELP, so a change to one of them has
// to be made in both texts.
constexpr char MSG_SIGN_ON_3[] = "Output: + console, ) printer, &name file; listings -M -D -I -R; glossary -G; -F -S -O<range>.\n";
constexpr char MSG_USAGE[] = "USAGE:  KELVO file1\n  more than one file OK\n";
constexpr char MSG_NO_PRINTER[] = "\nCan't open printer <%s>\n";
constexpr char MSG_BAD_REDIRECTION[] = "Bad redirection specifier\n";
constexpr char MSG_CANNOT_CREATE_OUTPUT[] = "\nCan't create <%s>\n";
constexpr char MSG_NOW_PROCESSING[] = "Now processing <%s>\n";
constexpr char MSG_CANNOT_OPEN_SOURCE[] = "can't open <%s>\n";
constexpr char MSG_DONE_PROCESSING[] = "Done processing <%s>\n";
// Three strings in a fixed order: the kind of destination, its name, the source's name. The
// compiler cannot tell them apart, so a swap would report the wrong file as the source.
constexpr char MSG_DESTINATION_IS_SOURCE[] = "%s <%s> is the source <%s>; nothing written\n";
// A bare word with no newline, because it fills a %s in the middle of a longer message, as in
// "Printer output error: ...".
constexpr char MSG_WHAT_PRINTER[] = "Printer";
constexpr char MSG_WHAT_CONSOLE[] = "Console";
constexpr char MSG_DEVICE_ERROR[] = "%s output error: %s\n";
// The name goes between the kind and the reason, so this form needs three arguments and the one
// above needs two.
constexpr char MSG_DEVICE_ERROR_NAMED[] = "%s output error <%s>: %s\n";
constexpr char MSG_WHAT_OUTPUT_FILE[] = "Output file";
constexpr char MSG_END_OF_KEYBOARD[] = "End of keyboard input <%c>\n";
constexpr char MSG_UNKNOWN_LONG_OPTION[] = "kelvo: unknown option <%s>; kelvo --help lists the options\n";
// The bounds are %ld and must be passed as long; the limits in base/limits.h are int and need
// converting first, since a variadic call does not widen them.
constexpr char MSG_BAD_SIZE_SETTING[] = "kelvo: %s must be a number from %ld to %ld, not <%s>\n";
// 7bit is allowed here and not in the next text: it is a way to read source files, not a character
// set to send output in.
constexpr char MSG_BAD_ENCODING[] = "%s: %s must be 7bit, utf-8 or an 8-bit code page that iconv knows (cp437, cp850, iso-8859-1, iso-8859-15, windows-1252, ...), not <%s>\n";
constexpr char MSG_BAD_CHARSET[] = "%s: %s must be utf-8 or an 8-bit code page that iconv knows (cp437, cp850, iso-8859-1, iso-8859-15, windows-1252, ...), not <%s>\n";

// What --help and --version print on the standard output.
constexpr char TEXT_VERSION[] = "kelvo " KELVO_VERSION "\n";
// Adjacent literals join into one string, so each piece needs its own \n. The numbers are typed by
// hand and do not follow base/limits.h: 65023, for example, is TRTBL_MAX, 65535 - 512. Changing a
// default or a maximum there means changing it here too.
constexpr char TEXT_HELP[] =
    "usage: kelvo [file | -option]... [+ | ) | &name ...]\n"
    "Formats the files and runs the options in the order given.\n"
    "Options (either case):\n"
    "  -M -D -I -R  list the macros, diversions, strings or number registers\n"
    "  -G           print the glossary of the translations (.TR)\n"
    "  -F           send a form feed\n"
    "  -S           pause before every later page: the bell, then wait for a key\n"
    "  -O<range>    print only the pages of the range: -O5, -O5-9, -O-9, -O5-\n"
    "  -<letter>    any other letter: read typed lines, prompted with the letter,\n"
    "               up to the end of the standard input\n"
    "  -            a lone hyphen does nothing\n"
    "  --encoding=NAME  read the source files in NAME: 7bit (the default), utf-8\n"
    "               or a code page such as cp437 or iso-8859-1; a file's own\n"
    "               \".. coding: NAME\" line or byte-order mark comes first\n"
    "  --charset=NAME   send characters beyond ASCII in NAME: utf-8 (the default)\n"
    "               or a code page such as cp437 or iso-8859-1\n"
    "  --help       this text;  --version  the program's name and version\n"
    "  --quiet      no sign-on, no progress lines and no [O.K.] of a closed\n"
    "               diversion; warnings, errors and listings still appear\n"
    "  --safe       for a document trusted in nothing: no file written but the\n"
    "               output (diversions kept in memory), a .SO reads only regular\n"
    "               files in the folders of the run, nothing typed is asked, and\n"
    "               the budgets hold\n"
    "  --unsafe     a diversion may write outside the folders of the run (the\n"
    "               current folder, those of the files named, and below)\n"
    "Destinations, in the first argument that begins with a mark (and no\n"
    "argument after it is read); none given: the console:\n"
    "  +            the console (standard output)\n"
    "  )            the printer: KELVO_PRINTER, else /dev/lp0\n"
    "  &name        the file name, created or emptied\n"
    "Environment:\n"
    "  KELVO_PRINTER   the printer's device or file\n"
    "  KELVO_POOL      the definition pool in bytes, 2000 (the default) to 65023\n"
    "  KELVO_PUSHBACK  the push-back buffer in characters, 255 (the default) to 32767\n"
    "  KELVO_ENCODING  as --encoding;  KELVO_CHARSET  as --charset\n"
    "  KELVO_SAFE=1    as --safe;  KELVO_UNSAFE=1  as --unsafe\n"
    "  KELVO_TIME_BUDGET, KELVO_DIVERSION_BUDGET, KELVO_MESSAGE_BUDGET  the budgets\n"
    "               of a safe run: seconds (30), KiB diverted (32768), messages of\n"
    "               one kind (100000)\n";

// Reading.
constexpr char MSG_PROMPT_LETTER[] = "%c";
constexpr char MSG_PUSHBACK_FULL[] = "Too many characters pushed back\n";
constexpr char MSG_ENDLESS_EXPANSION[] = "\nEndless expansion of <%s>\n";
constexpr char MSG_READ_ERROR[] = "Read error on <%s>: %s\n";
constexpr char MSG_SO_NO_NAME[] = ".SO has no name\n";
// FSTACK_DEPTH is 4, which counts the waiting files alone; with the one being read, five source
// files can be open.
constexpr char MSG_FSTACK_OVERFLOW[] = "FSTACK overflow\n";
constexpr char MSG_CANNOT_OPEN_INCLUDED[] = "Can't open <%s>\n";
// The count is CHAR_SLOTS, 128, one for each internal byte from 128 to 255. Characters that
// already have a byte keep it; just the new ones become ?.
constexpr char MSG_TOO_MANY_CHARACTERS[] = "\nMore than %d different characters beyond ASCII: U+%04X and every later new one are read as ?\n";

// Commands.
constexpr char MSG_UNKNOWN_COMMAND[] = "UNKNOWN COMMAND: <%s>\n";
// The text is an argument and not the format, so a percent sign in it prints as it stands.
constexpr char MSG_SAY[] = "<%s>\n";
constexpr char MSG_USER_ABORT[] = "\n***USER ABORT***\n";

// Definitions.
constexpr char MSG_POOL_OVERFLOW[] = "\nTRTBL overflow\n";
constexpr char MSG_DOUBLE_ACCESS_1[] = "ILLEGAL double access of TRTBL\n";
constexpr char MSG_DOUBLE_ACCESS_2[] = "Simultaneous creation of two definitions not possible\n";
constexpr char MSG_MACRO_UNNAMED[] = ".DM is UNnamed\n";
// The arguments are a single character, the name and the old value; the new value goes to the
// second text, which completes the warning.
constexpr char MSG_STRING_REDEFINED_1[] = "%cWarning: <%s> was defined to be <%s>\n";
constexpr char MSG_STRING_REDEFINED_2[] = "...now it is defined to be <%s>\n";
// No newline at the end, so that the answer is typed on the same line, right behind the colon.
constexpr char MSG_PLEASE_DEFINE[] = "\n%cPlease define <%s>:";
constexpr char MSG_DIVERSION_NO_NAME[] = "DIVERSION has no name, %s assumed\n";
constexpr char MSG_CANNOT_REWRITE[] = "<%s> cannot be rewritten\n";
constexpr char MSG_REWRITTEN[] = "<%s> rewritten for .DI\n";
constexpr char MSG_CANNOT_CREATE_DIVERSION[] = "Can't create <%s>\n";
// The output sink answers this question with output_file_is, which is false while no output file
// is selected.
constexpr char MSG_DIVERSION_IS_OUTPUT[] = "Can't create <%s>: it is the output file\n";
constexpr char MSG_DIVERSION_IS_PRINTER[] = "Can't create <%s>: it is the printer file\n";
// Ends in a blank and no newline: the result, MSG_BAD_CLOSE or MSG_CLOSED_OK, finishes the line,
// as in "closing NOTES [O.K.]".
constexpr char MSG_CLOSING[] = "closing %s ";
constexpr char MSG_BAD_CLOSE[] = "****bad close****\n";
constexpr char MSG_CLOSED_OK[] = "[O.K.]\n";

// Listings (-I -M -R -D).
constexpr char MSG_LIST_SEPARATOR[] = "-----------\n";
constexpr char MSG_LIST_STRINGS[] = "ENTRIES:\n";
// This text and the next two build one line, such as "120: <NAME> <text>"; the newline is in the
// last part alone.
constexpr char MSG_LIST_STRING_AT[] = "%u: ";
constexpr char MSG_LIST_STRING_NAME[] = "<%s>";
constexpr char MSG_LIST_STRING_TEXT[] = " <%s>\n";
constexpr char MSG_LIST_MACROS[] = "MACROS DEFINED:\n";
constexpr char MSG_LIST_MACRO_NAME[] = "%u  .%s\n";
// A body can be nearly as long as the pool, far beyond MSG_TEXT_SIZE; MSG_SHOWN_SIZE is set with
// such a listing in mind.
constexpr char MSG_LIST_MACRO_BODY[] = "%s\n";
constexpr char MSG_LIST_REGISTERS[] = "REGISTERS and <values>:\n";
constexpr char MSG_LIST_REGISTER_NAME[] = "%s ";
constexpr char MSG_LIST_REGISTER_VALUE[] = "<%d>\n";
constexpr char MSG_LIST_DIVERSIONS[] = "Diversion files:\n";
constexpr char MSG_LIST_DIVERSION_NAME[] = "%s: ";
// The bracket opened here is closed by MSG_LIST_OPEN or MSG_LIST_CLOSED, which also end the line:
// "NOTES: 1200 characters, 30 lines [closed]".
constexpr char MSG_LIST_DIVERSION_COUNTS[] = "%d characters, %d lines [";
constexpr char MSG_LIST_DIVERSION_STATE[] = "%s";
constexpr char MSG_LIST_OPEN[] = "open]\n";
constexpr char MSG_LIST_CLOSED[] = "closed]\n";

// Code sequences.
constexpr char MSG_CODE_TOO_LONG[] = "\nGETCODE: code sequence too long";
constexpr char MSG_TR_TABLE_FULL[] = "\nTR table full\n";
// The offending line stands on a line of its own, so that its blanks and its start can be seen.
constexpr char MSG_TR_ERROR[] = "\nError for .TR; error in line:\n%s\n";
constexpr char MSG_PC_ERROR[] = "\nError for .PC; error in line:\n%s\n";
constexpr char MSG_OU_ERROR[] = "\nOCODE: error in:\n%s\n";
constexpr char MSG_FR_ERROR[] = "\nError for .FR in:\n%s\n";
constexpr char MSG_WH_ERROR[] = "\nError for .WH in:\n%s\n";

// Filling and the device.
constexpr char MSG_ILL_FORMED[] = "STRLN3:<%s> is illegally formed\n";
// The value prints in octal with no prefix: decimal 200 appears as 310.
constexpr char MSG_WEIRD_CHARACTER[] = "\nweird character value[octal]: %o\n";
constexpr char MSG_PADV_ABOVE[] = "padv():VL=%d,PL=%d\n";

// What a document may do to the files of its reader, and the budgets of a run.
constexpr char MSG_DIVERSION_OUTSIDE[] = "Can't create <%s>: outside the folders of this run (--unsafe allows it)\n";
constexpr char MSG_REWRITE_OUTSIDE[] = "<%s> cannot be rewritten: outside the folders of this run (--unsafe allows it)\n";
// With HELD_FILES at 64, the 65th diversion held at one time is the one refused.
constexpr char MSG_HELD_FULL[] = "Can't create <%s>: more than %d diversions held in memory\n";
constexpr char MSG_INCLUDED_OUTSIDE[] = "Can't open <%s>: outside the folders of this run, which a safe run reads alone\n";
constexpr char MSG_INCLUDED_NOT_REGULAR[] = "Can't open <%s>: not a regular file\n";
constexpr char MSG_INCLUDED_OWN_OUTPUT[] = "Can't open <%s>: it is the run's own output\n";
constexpr char MSG_NO_PROMPT[] = "\nNo value asked for <%s>: a safe run reads nothing typed, so it stands for nothing\n";
// The clock is looked at once in TIME_CHECK_LINES lines, so a run may last somewhat longer than
// its budget.
constexpr char MSG_STOPPED_TIME[] = "\nstopped after %d s: the document may expand without end\n";
constexpr char MSG_STOPPED_DIVERTED[] = "\nstopped after %d KiB of diversions: the document may expand without end\n";
// The budget applies to each kind separately, and kinds beyond the first MESSAGE_KINDS are not
// counted, so the total printed can exceed this number.
constexpr char MSG_STOPPED_MESSAGES[] = "\nstopped after %d messages of one kind: the document may repeat without end\n";
// The command's name is an argument here, while the .TR and .PC texts above spell it out; the
// order is name, count, line.
constexpr char MSG_NO_SLOT_CODE[] = "\nError for %s: its character is one of those read as ? (more than %d different characters beyond ASCII); error in line:\n%s\n";
