// The run's names at the cursor, the definition in force, the codes of .PC and .TR.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "lsp/features.h"

namespace klsp {

// The default special characters, which the hover and completion follow.
constexpr char CONTROL_CHAR = '^';
constexpr char TRANSLATION_CHAR = '~';
constexpr char REFERENCE_CHAR = '\\';

// The client's position as a line of the document and a byte in it.
struct Cursor {
    Cursor(const View& v, Position p);
    const View& view;
    int line_no;        // 0 on
    std::string line;   // without its line end
    size_t column;      // the byte of the line the position stands at
    Json range(size_t from, size_t to) const;
};

// The bytes [first, second) of the cursor's line that a reference of its
// line stands on (the run counts its place and length in its own columns).
std::pair<size_t, size_t> reference_bytes(const Cursor& at, const kc::Reference& r);
const kc::Reference* reference_at(const Cursor& at);
const kc::FileOpened* file_at(const Cursor& at);
const kc::Definition* definition_at(const Cursor& at);
// Whether a reference of the kind names a macro, string or register.
bool names_a_definition(kc::ReferenceKind k);
// The definition in force at a reference: the last one before it in its
// file, else the first one in another file.
const kc::Definition* definition_of(const Analysis& a, const kc::Reference& r);
const kc::Definition* diversion_named(const Analysis& a, const std::string& name);

// A name with its kind, as the cursor finds it.
struct Name {
    kc::DefinitionKind kind = kc::DefinitionKind::Macro;
    std::string text;
};
Name name_at(const Cursor& at);
bool same_name(const Name& n, const kc::Reference& r);
bool same_name(const Name& n, const kc::FileOpened& f);
bool same_name(const Name& n, const kc::Definition& d);

// What a completion at the end of `before` offers.
enum class Prefix { None, Command, Reference, Pair };
Prefix prefix_kind(const std::string& before);
// The run's definitions of the kinds, one for each name.
std::vector<const kc::Definition*> defined(const Analysis* a,
                                           std::initializer_list<kc::DefinitionKind> kinds);
std::string where_of(const kc::Definition& d);
// The end of a command line's command word.
size_t command_word_end(const std::string& line);

// The lines of the latest .PC or .TR (command) for the character c (a
// UTF-8 sequence) in the run's files, as written, or "".
std::string code_line(const Cursor& at, const char* command, const std::string& c);
// The bytes that the code sequence of such lines sends; none when the
// sequence is wrong or does not end.
std::vector<int> code_bytes(const std::string& lines);
// The characters that .PC or .TR define in the run's files.
std::string defined_codes(const Cursor& at, const char* command);

}   // namespace klsp
