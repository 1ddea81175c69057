// kelvo-check's checking run: the formatter run in-process with its messages
// turned into diagnostics that say where their cause stands in the source.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kc {

// Where a diagnostic or a note points: a source file, its line and column (1 on).
struct Place {
    std::string file;
    int line = 0;
    int column = 0;
};

struct Note {
    Place place;
    std::string message;
};

enum class Level { Warning, Error };

// An edit that mends a diagnostic: text put in place of `length` columns of
// the source from `place` on (0: put in before it), under a title an editor
// shows ("Change to TITRE").
struct Fix {
    Place place;
    int length = 0;
    std::string text;
    std::string title;
};

struct Diagnostic {
    Place place;
    Level level = Level::Warning;
    std::string check;   // a check name, or "formatter" for the formatter's own message
    std::string message;
    std::vector<Note> notes;
    std::string formatter_message;   // the formatter's own text, when message rewords it
    int count = 1;                   // how often the run met it at this place
    int length = 0;                  // the run's columns it covers from place; 0: the word there
    std::string suggestion;          // the defined name nearest to an undefined one
    std::vector<Fix> fixes;          // the edits that would mend it, if any
};

// The checks of kelvo-check's own, in the order of their table
// (checker/checks.cpp); FORMATTER, after them, stands for the formatter's
// own messages, which no -W turns off.
enum class Check {
    UNDEFINED_STRING,
    REFERENCE_NAME,
    UNCLOSED,
    MISTYPED_MACRO,
    IGNORED_ARGUMENT,
    LONG_LINE,
    LONG_WORD,
    PAST_MARGIN,
    WIDE_TRANSLATION,
    LOOSE_LINE,
    OPEN_MODE,
    CODE_LEFT_ON,
    UNKNOWN_PAIR,
    ILL_FORMED_WORD,
    UNDEFINED_TRANSLATION,
    MISSING_FILE,
    HIGH_BYTE,
    ZERO_BYTE,
    MALFORMED,
    CHARSET,
    CHARACTER_WIDTH,
    CHARACTER_LIMIT,
    CODING,
    NEAR_LIMIT,
    POOL_FULL,
    NESTED_DEFINITION,
    CODE_TOO_LONG,
    BAD_CODE,
    INCLUDE_DEPTH,
    PAPER_POSITION,
    FORMATTER,
};
constexpr int CHECK_COUNT = static_cast<int>(Check::FORMATTER);

// A check as -W no-NAME takes it, with what it finds.
struct CheckInfo {
    Check id;
    const char* name;
    const char* finds;
};
const std::vector<CheckInfo>& check_table();
// The name of a check as diagnostics carry it ("formatter" for FORMATTER).
const char* check_name(Check check);
// The check of that name; false when none has it.
bool find_check(const std::string& name, Check* check);
bool is_check(const std::string& name);

// What the formatter defined, resolved, opened and titled during the run,
// as its names tap told it, each at the place of its command.
enum class DefinitionKind { Macro, String, Register, Diversion };

struct Definition {
    DefinitionKind kind = DefinitionKind::Macro;
    std::string name;         // as the run keeps it (a diversion's in upper case)
    Place place;              // the defining command (.DM, .DS, .RG, .DI), column 1
    Place end;                // its .EM or .ED; line 0 while open or when the input ended first
    bool closed = false;      // ended by .EM or .ED (strings and registers: always)
    std::string value;        // a string's value
    long number = 0;          // a register's number as this .RG left it
    std::vector<std::string> body;   // a macro's body lines, without their line feeds
    long lines = 0;           // the lines that went into a macro's body or a diversion
};

enum class ReferenceKind { Macro, String, Register, PageNumber, Undefined };

struct Reference {
    ReferenceKind kind = ReferenceKind::String;
    std::string name;
    Place place;              // the reference character, or the period of a macro call
    int length = 0;           // its characters in the source; 0 when it came from an expansion
    std::string value;        // a string's value, or the answer an undefined name gets
    long number = 0;          // a register's number or the page number
};

struct FileOpened {
    std::string name;         // as written
    Place place;              // the .SO line; line 0 for a file named on the command line
    bool included = false;    // named by .SO
    bool opened = false;      // false: it could not be opened
};

struct TitleSet {
    std::string command;      // HE, FO, EH, OH, EF or OF
    std::string text;         // the command line, without its line feed
    Place place;
};

struct Outcome {
    std::vector<Diagnostic> diagnostics;
    bool fatal = false;        // the run would have ended fatally
    std::string setup_error;   // a setting that kept the run from starting
    // Filled when RunOptions::names is set, in the order the run met them.
    std::vector<Definition> definitions;
    std::vector<Reference> references;
    std::vector<FileOpened> files;
    std::vector<TitleSet> titles;
};

// One checking run.
struct RunOptions {
    std::vector<std::string> args;   // kelvo's arguments, without program name and marks
    std::set<std::string> disabled;  // the checks not reported (-W no-NAME)
    // File name -> text read instead of the file on disk (an editor's unsaved
    // buffer). A name opened for reading takes the overlay whose key names the
    // same path, in the same case, or, when the name as written does not
    // exist, in any case, as kelvo's case-ignoring lookup would.
    std::map<std::string, std::string> overlays;
    bool names = true;               // fill the definitions, references, files and titles
};

// Runs the formatter over the options' arguments, in-process, writing
// nothing; may be called again and again in one process (the core is reset
// for every run and nothing of a run stays open), one run at a time: the
// core is one state, so two threads must not run checks together.
Outcome run_check(const RunOptions& options);
// The same, over arguments and disabled checks alone.
Outcome run_check(const std::vector<std::string>& args, const std::set<std::string>& disabled);

}   // namespace kc

namespace kc {

// The text form: "FILE:LINE:COL: LEVEL: TEXT [CHECK]" and a line per note.
std::string text_lines(const Diagnostic& d);
// One JSON object on one line (no line feed at its end).
std::string json_line(const Diagnostic& d);
std::string json_summary(int errors, int warnings);
std::string text_summary(int errors, int warnings);
// A JSON string literal of s.
std::string json_string(const std::string& s);

}   // namespace kc
