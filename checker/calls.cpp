// The checks of command lines: a mistyped macro call that runs a built-in
// command, the arguments of a call that its macro never reads, and the
// nearest name for an unknown command.
#include "checker/engine.h"

#include <cstdint>
#include <cstring>

#include "base/limits.h"
#include "base/letter_case.h"
#include "common/paths.h"
#include "checker/wording.h"
#include "commands/commands.h"
#include "definitions/definitions.h"
#include "text/chars.h"

namespace kc {

namespace {

// The characters of the command word of a command line: its name
// characters after the period.
size_t command_length(const char* line)
{
    size_t n = 0;
    while (is_name_char(static_cast<unsigned char>(line[1 + n])))
        n++;
    return n;
}

std::string command_word(const char* line)
{
    return std::string(line + 1, command_length(line));
}

// Of the macros defined so far, the one the word most likely means: the one
// it names in another case, else the nearest.
std::string nearest_macro(Checker& ck, const std::string& word)
{
    std::vector<std::string> names;
    for (const auto& m : ck.names.macro_defs) {
        if (common::upper_case(m.first) == common::upper_case(word))
            return outside(m.first);
        names.push_back(outside(m.first));
    }
    return nearest_name(outside(word), names);
}

// The place of the command word, and whether it stands as written in the
// source (so that an edit can mend it there).
Place word_at(Checker& ck, bool* direct)
{
    *direct = !ck.reading.line_expanded && !ck.reading.line_has_frames;
    return line_column(ck, 1);
}

void with_fix(Checker& ck, int at, const Place& from, const std::string& word,
              const std::string& name)
{
    if (at < 0)
        return;
    Diagnostic& d = ck.store.out.diagnostics[static_cast<size_t>(at)];
    d.suggestion = name;
    d.length = static_cast<int>(word.size());
    d.fixes.push_back({from, d.length, name, "Change to " + name});
}

// A word of more than two letters that names no macro runs the built-in
// command of its first two: told when a macro is near it.
void check_mistyped_macro(Checker& ck, const char* line, size_t length)
{
    if (length <= 2 || recognise_command(line) == CMD_NONE)
        return;
    std::string word = command_word(line);
    std::string name = nearest_macro(ck, word);
    if (name.empty())
        return;
    bool direct;
    Place from = word_at(ck, &direct);
    std::string shown = outside(word);
    std::string runs = common::upper_case(shown.substr(0, 2));
    int at = add(ck, from, Check::MISTYPED_MACRO,
                 "." + shown + " runs ." + runs + "; did you mean the macro " + name + "?",
                 ck.reading.line_chain);
    if (direct)
        with_fix(ck, at, from, word, name);
}

// The slot of the command word of length characters at line + 1, kept
// with the macro it calls; null for a word too long to keep. The slots are
// emptied whenever the macro list has changed.
CallSlot* call_slot(Checker& ck, const char* line, size_t length)
{
    Calls& c = ck.calls;
    if (!c.known || c.list_changes != macro_list_changes()) {
        c.slots.fill(CallSlot{});
        c.known = true;
        c.list_changes = macro_list_changes();
    }
    if (length >= CALL_NAME_KEPT)
        return nullptr;
    const char* w = line + 1;
    uint32_t hash = static_cast<uint32_t>(length);
    for (size_t i = 0; i < length; ++i)
        hash = hash * 131 + static_cast<unsigned char>(w[i]);
    CallSlot& slot = c.slots[(hash * 2654435761u) >> 24];   // the top 8 bits: 256 slots
    static_assert(CALL_SLOTS == 256, "a slot for each value of the hash's top byte");
    size_t same = 0;
    while (same < length && slot.name[same] == w[same])
        same++;
    if (slot.length == length && same == length)
        return &slot;
    std::memcpy(slot.name.data(), w, length);
    slot.length = length;
    slot.body = find_macro(line);
    slot.highest = -2;
    return &slot;
}

// The highest argument ($0 to $9) that the macro body at at reads, or -1.
int highest_argument(pos_t at)
{
    int high = -1;
    for (const char* p = pool_str(at); *p != 0; ++p)
        if (p[0] == '$' && p[1] >= '0' && p[1] <= '9')
            high = std::max(high, p[1] - '0');
    return high;
}

bool blank_only(const char* s)
{
    if (*s == 0)
        return false;
    while (is_blank(static_cast<unsigned char>(*s)))
        s++;
    return *s == 0;
}

// A call whose arguments the macro never reads past its highest $n: their
// text is ignored, which a blank between delimited arguments causes most.
void check_arguments(Checker& ck, const char* line, pos_t body, CallSlot* slot)
{
    if (slot != nullptr && slot->highest == -2)
        slot->highest = highest_argument(body);
    int high = slot != nullptr ? slot->highest : highest_argument(body);
    if (high >= MACRO_ARGS - 1)
        return;   // it reads every argument
    char copy[ARGCOPY_SIZE];
    std::strncpy(copy, line, ARGCOPY_SIZE - 1);
    copy[ARGCOPY_SIZE - 1] = 0;
    char* args[MACRO_ARGS];
    split_args(copy, args);
    std::string ignored;
    bool blank_between = false;
    for (int i = high + 1; i < MACRO_ARGS; ++i)
        if (args[i][0] != 0 && !blank_only(args[i]))
            ignored += (ignored.empty() ? "" : ", ") + std::string("\"") + outside(args[i]) + "\"";
    for (int i = 0; i <= high && i < MACRO_ARGS; ++i)
        blank_between = blank_between || blank_only(args[i]);
    if (ignored.empty())
        return;
    std::string reads = high < 0 ? " reads no argument"
        : high == 0              ? " reads $0 only"
                                 : " reads $0 to $" + std::to_string(high);
    bool many = ignored.find(',') != std::string::npos;
    std::string why = blank_between
        ? ": a blank between delimited arguments is an argument of its own (one delimiter "
          "ends an argument and begins the next: /one/two/)"
        : "";
    add(ck, line_column(ck, 0), Check::IGNORED_ARGUMENT,
        "macro " + outside(command_word(line)) + reads + ", so " + ignored + " of this call " +
            (many ? "are" : "is") + " ignored" + why,
        ck.reading.line_chain);
}

}   // namespace

void check_command_line(Checker& ck, const char* line)
{
    size_t length = command_length(line);
    if (length == 0)
        return;
    CallSlot* slot = call_slot(ck, line, length);
    pos_t body = slot != nullptr ? slot->body : find_macro(line);
    if (body == NULLPOS)
        check_mistyped_macro(ck, line, length);
    else
        check_arguments(ck, line, body, slot);
}

std::string nearest_command(Checker& ck, const std::string& line, int* length)
{
    std::string word;
    for (size_t i = 1; i < line.size() && line[i] != ' ' && line[i] != '\t'; ++i)
        word += line[i];
    *length = 0;
    if (word.size() < 3)
        return "";   // one change in two letters: any command is as near as another
    std::vector<std::string> names;
    for (const auto& m : ck.names.macro_defs)
        names.push_back(outside(m.first));
    for (const CommandRow& row : command_table)
        names.push_back(row.name);
    std::string near = nearest_name(word, names);
    if (near.empty())
        near = nearest_name(common::upper_case(word), names);
    *length = columns_of(word);
    return near;
}

}   // namespace kc
