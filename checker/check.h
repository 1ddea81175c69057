// kelvo-check's checking run: the formatter run in-process with its messages
// turned into diagnostics that say where their cause stands in the source.
#pragma once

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

struct Diagnostic {
    Place place;
    Level level = Level::Warning;
    std::string check;   // a check name, or "formatter" for the formatter's own message
    std::string message;
    std::vector<Note> notes;
};

// The names of the checks of their own, as -W no-NAME takes them.
const std::vector<std::string>& check_names();

struct Outcome {
    std::vector<Diagnostic> diagnostics;
    bool fatal = false;        // the run would have ended fatally
    std::string setup_error;   // a setting that kept the run from starting
};

// One checking run over the arguments that kelvo takes (without the
// program's name and without destination marks); the checks named in
// disabled are not reported.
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
