// The one table of the formatter's messages as kelvo-check takes them: a row
// for each message of base/messages.h with its kind, its check and its words.
#pragma once

#include <string>
#include <vector>

#include "checker/check.h"

namespace kc {

// What kelvo-check makes of a message.
enum class MessageKind {
    IGNORE,          // told to the console only, or placed by a check of its own
    PART,            // a piece that other messages take, never one of its own
    LINE,            // a diagnostic where the run is
    WORD,            // at the control pair of the word it quotes
    COMMAND,         // an unknown command, with the macro or command nearest to it
    DEFINITION,      // at the reference being expanded, when one is, else where the run is
    PRINTED,         // at the control code the device line printed
    REFERENCE,       // an undefined string, at its reference
    ARGUMENT_FILE,   // a file of the command line that cannot be opened
    INCLUDED_FILE,   // a file of .SO that cannot be opened
    JOIN,            // the second part of the message before
    SETUP,           // a setting that keeps the run from starting
};

// The table or limit that a message says is full, and so the setting named after it.
enum class MessageLimit { NONE, POOL, PUSHBACK, NESTING };

// The writer's words for a message (its text on one line); may set the
// check when the words find another fault than the row's.
using Words = std::string (*)(const std::string& text, Check* check);

struct MessageRule {
    const char* name;   // the message's name in base/messages.h
    const char* fmt;
    MessageKind kind;
    Check check;
    Words words;        // null: the formatter's own text
    MessageLimit limit;
};

const std::vector<MessageRule>& message_rules();
// The row of the message of format fmt; a format of no row is a line message.
const MessageRule& rule_of(const char* fmt);

}   // namespace kc
