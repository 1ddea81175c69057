// The two forms of kelvo-check's report: lines for editors, JSON Lines for tools.
#include <cstdio>

#include "checker/check.h"

namespace kc {

namespace {

const char* level_name(Level level)
{
    return level == Level::Error ? "error" : "warning";
}

std::string count(int n, const char* what)
{
    // Only 1 takes the singular: "0 errors", "1 error", "2 errors".
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// The message with how often the run met it, when more than once.
std::string counted(const Diagnostic& d)
{
    // Used for the text form alone; json_line leaves the message as it is and gives the number in
    // a field of its own.
    return d.count > 1 ? d.message + " (repeated " + std::to_string(d.count) + " times)"
                       : d.message;
}

}   // namespace

std::string text_lines(const Diagnostic& d)
{
    // Gives, for example, "doc.txt:3:7: warning: TEXT [char-width]", then a line for each note,
    // which carries no column and no check name.
    std::string s = d.place.file + ":" + std::to_string(d.place.line) + ":" +
        std::to_string(d.place.column) + ": " + level_name(d.level) + ": " + counted(d) + " [" +
        d.check + "]\n";
    for (const Note& n : d.notes)
        s += n.place.file + ":" + std::to_string(n.place.line) + ": note: " + n.message + "\n";
    return s;
}

std::string json_string(const std::string& s)
{
    std::string out = "\"";
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string json_line(const Diagnostic& d)
{
    std::string s = "{\"file\": " + json_string(d.place.file) +
        ", \"line\": " + std::to_string(d.place.line) +
        ", \"column\": " + std::to_string(d.place.column) + ", \"level\": \"" +
        level_name(d.level) + "\", \"check\": " + json_string(d.check) +
        ", \"message\": " + json_string(d.message);
    // The formatter message, the suggestion and the count appear only when there is something to
    // tell, so a reader must allow for their absence; notes is always there, if need be as an
    // empty list.
    if (!d.formatter_message.empty())
        s += ", \"formatter_message\": " + json_string(d.formatter_message);
    if (!d.suggestion.empty())
        s += ", \"suggestion\": " + json_string(d.suggestion);
    if (d.count > 1)
        s += ", \"count\": " + std::to_string(d.count);
    s += ", \"notes\": [";
    for (size_t i = 0; i < d.notes.size(); ++i) {
        const Note& n = d.notes[i];
        // The std::string is needed because two plain literals cannot be joined with +.
        s += (i ? ", " : "") + std::string("{\"file\": ") + json_string(n.place.file) +
            ", \"line\": " + std::to_string(n.place.line) +
            ", \"message\": " + json_string(n.message) + "}";
    }
    return s + "]}";
}

std::string json_summary(int errors, int warnings)
{
    // The single key "summary" tells this line from those of the diagnostics.
    return "{\"summary\": {\"errors\": " + std::to_string(errors) +
        ", \"warnings\": " + std::to_string(warnings) + "}}";
}

std::string text_summary(int errors, int warnings)
{
    return "kelvo-check: " + count(errors, "error") + ", " + count(warnings, "warning") + "\n";
}

}   // namespace kc
