// The row of every message of the formatter: what kelvo-check makes of it.
// A test holds the table to base/messages.h, so that a new message gets its
// row here and does not become a line message unseen.
#include "checker/message_rules.h"

#include <cstring>

#include "base/messages.h"
#include "checker/wording.h"

namespace kc {

// clang-format off
#define ROW(message, kind, check, words, limit) \
    {#message, message, MessageKind::kind, Check::check, words, MessageLimit::limit}
// clang-format on

const std::vector<MessageRule>& message_rules()
{
    // message, kind, check, the writer's words, the limit it names
    static const std::vector<MessageRule> rules = {
        ROW(MSG_DISK_FULL, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_NO_CHAR_IN_CHARSET, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_NO_CODE_IN_CHARSET, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_SIGN_ON_1, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_SIGN_ON_2, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_SIGN_ON_3, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_USAGE, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_NO_PRINTER, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_BAD_REDIRECTION, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_CANNOT_CREATE_OUTPUT, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_NOW_PROCESSING, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_CANNOT_OPEN_SOURCE, ARGUMENT_FILE, MISSING_FILE, nullptr, NONE),
        ROW(MSG_DONE_PROCESSING, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_DESTINATION_IS_SOURCE, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_WHAT_PRINTER, PART, FORMATTER, nullptr, NONE),
        ROW(MSG_WHAT_CONSOLE, PART, FORMATTER, nullptr, NONE),
        ROW(MSG_DEVICE_ERROR, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_DEVICE_ERROR_NAMED, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_WHAT_OUTPUT_FILE, PART, FORMATTER, nullptr, NONE),
        ROW(MSG_END_OF_KEYBOARD, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_UNKNOWN_LONG_OPTION, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_BAD_SIZE_SETTING, SETUP, FORMATTER, nullptr, NONE),
        ROW(MSG_BAD_ENCODING, SETUP, FORMATTER, nullptr, NONE),
        ROW(MSG_BAD_CHARSET, SETUP, FORMATTER, nullptr, NONE),
        ROW(MSG_PROMPT_LETTER, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_PUSHBACK_FULL, LINE, FORMATTER, nullptr, PUSHBACK),
        ROW(MSG_ENDLESS_EXPANSION, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_READ_ERROR, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_SO_NO_NAME, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_FSTACK_OVERFLOW, LINE, INCLUDE_DEPTH, include_depth_words, NONE),
        ROW(MSG_CANNOT_OPEN_INCLUDED, INCLUDED_FILE, MISSING_FILE, nullptr, NONE),
        ROW(MSG_TOO_MANY_CHARACTERS, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_UNKNOWN_COMMAND, COMMAND, FORMATTER, nullptr, NONE),
        ROW(MSG_SAY, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_USER_ABORT, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_POOL_OVERFLOW, LINE, POOL_FULL, pool_full_words, POOL),
        ROW(MSG_DOUBLE_ACCESS_1, DEFINITION, NESTED_DEFINITION, nested_words, NESTING),
        ROW(MSG_DOUBLE_ACCESS_2, JOIN, FORMATTER, nullptr, NONE),
        ROW(MSG_MACRO_UNNAMED, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_STRING_REDEFINED_1, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_STRING_REDEFINED_2, JOIN, FORMATTER, nullptr, NONE),
        ROW(MSG_PLEASE_DEFINE, REFERENCE, UNDEFINED_STRING, nullptr, NONE),
        ROW(MSG_DIVERSION_NO_NAME, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_CANNOT_REWRITE, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_REWRITTEN, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_CANNOT_CREATE_DIVERSION, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_DIVERSION_IS_OUTPUT, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_DIVERSION_IS_PRINTER, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_CLOSING, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_BAD_CLOSE, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_CLOSED_OK, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_LIST_SEPARATOR, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_LIST_STRINGS, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_LIST_STRING_AT, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_LIST_STRING_NAME, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_LIST_STRING_TEXT, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_LIST_MACROS, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_LIST_MACRO_NAME, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_LIST_MACRO_BODY, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_LIST_REGISTERS, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_LIST_REGISTER_NAME, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_LIST_REGISTER_VALUE, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_LIST_DIVERSIONS, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_LIST_DIVERSION_NAME, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_LIST_DIVERSION_COUNTS, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_LIST_DIVERSION_STATE, IGNORE, FORMATTER, nullptr, NONE),
        ROW(MSG_LIST_OPEN, PART, FORMATTER, nullptr, NONE),
        ROW(MSG_LIST_CLOSED, PART, FORMATTER, nullptr, NONE),
        ROW(MSG_CODE_TOO_LONG, LINE, CODE_TOO_LONG, code_too_long_words, NONE),
        ROW(MSG_TR_TABLE_FULL, LINE, POOL_FULL, pool_room_words, POOL),
        ROW(MSG_TR_ERROR, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_PC_ERROR, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_OU_ERROR, LINE, BAD_CODE, bad_code_words, NONE),
        ROW(MSG_FR_ERROR, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_WH_ERROR, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_ILL_FORMED, WORD, ILL_FORMED_WORD, ill_formed_words, NONE),
        ROW(MSG_WEIRD_CHARACTER, PRINTED, FORMATTER, nullptr, NONE),
        ROW(MSG_PADV_ABOVE, LINE, PAPER_POSITION, paper_words, NONE),
        // The safety rules, the budgets and the copy into a file that keeps its inode.
        ROW(MSG_COPY_BACK_FAILED, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_DIVERSION_OUTSIDE, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_REWRITE_OUTSIDE, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_HELD_FULL, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_INCLUDED_OUTSIDE, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_INCLUDED_NOT_REGULAR, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_INCLUDED_OWN_OUTPUT, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_NO_PROMPT, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_STOPPED_TIME, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_STOPPED_DIVERTED, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_STOPPED_MESSAGES, LINE, FORMATTER, nullptr, NONE),
        ROW(MSG_NO_SLOT_CODE, LINE, FORMATTER, nullptr, NONE),
    };
    // The table is built on the first call and lives until the program ends, so the reference
    // handed out stays good. Callers count on that: rule_of returns references to single rows, and
    // rule_for in messages.cpp keeps their addresses for the length of a run. The vector must
    // therefore stay static and unchanged once built; a table returned by value, or one that grew
    // later, would leave those addresses pointing at nothing.
    return rules;
}

#undef ROW

// Walks the table from the top, one string comparison a row, until a format matches. That cost is
// paid once for each format in a run, because rule_for keeps the answer under the format it asked
// for. The result is a reference and never null, so callers read kind, check and words without a
// test. The format is what counts here, not the finished text with its names and numbers filled
// in.
const MessageRule& rule_of(const char* fmt)
{
    // The row for a format the table lacks. Such a message is not lost: with kind LINE, no words
    // and no limit, diagnose() takes its default branch and reports the formatter's own text at
    // the current place, under the FORMATTER check. It is static because its address is kept by
    // rule_for just as a table row's is; a local object would be gone when the function returns.
    static const MessageRule line{
        "", "", MessageKind::LINE, Check::FORMATTER, nullptr, MessageLimit::NONE};
    // Formats are compared by their characters, not by address, so a copy of the same text finds
    // its row too. The first match wins: if two messages ever had the same text, the upper row
    // would decide the kind and the check for both. The order of the rows means nothing otherwise.
    // For example, the format of MSG_CANNOT_OPEN_INCLUDED passes the rows above it and yields
    // INCLUDED_FILE with MISSING_FILE, which sends diagnose() to the .SO line.
    for (const MessageRule& r : message_rules())
        if (std::strcmp(r.fmt, fmt) == 0)
            return r;
    // Reached when no row matched. A caller cannot tell this from a real row except by the empty
    // name and format, and none is told that the lookup failed.
    return line;
}

}   // namespace kc
