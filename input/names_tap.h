// The names tap, through which a program around the formatter (kelvo-check, a
// language server) learns each definition, each resolved reference, each file
// opened for reading and each title as the run meets them. Off by default:
// kelvo's own run never sets it, and it must not change what the run does
// (see ARCHITECTURE.md). The place of each is the line being read when the
// tap is called, which the where taps tell.
#pragma once

enum NameEvent {
    NAME_OPENS,       // a macro (.DM) or a diversion (.DI) begins: kind, name
    NAME_BODY_LINE,   // a line goes into the open macro's body or the open diversion: text
    NAME_CLOSES,      // the open macro or diversion ends: kind, name; number 1 at its
                      // .EM or .ED, 0 when the input ended first
    NAME_SETS,        // a string (.DS: text its value) or a register (.RG: number) is set
    NAME_RESOLVED,    // a reference or a macro call is expanded: kind, name; text a
                      // string's value, number a register's or the page number
    NAME_FILE,        // a file is opened for reading: name as written, number its handle
                      // (-1 when it cannot be opened), kind NAMED_SOURCE or NAMED_ARGUMENT
    NAME_TITLE,       // a title is set: name the command (HE, FO, EH, OH, EF, OF), text the
                      // line, number the kinds it sets (bit 1 << k for each TitleKind k)
};

enum NameKind {
    NAMED_MACRO,
    NAMED_STRING,
    NAMED_REGISTER,
    NAMED_DIVERSION,
    NAMED_PAGE_NUMBER,   // the reference \#\ .
    NAMED_UNDEFINED,     // a reference to no name: text the answer that defines it
    NAMED_SOURCE,        // a file named by .SO
    NAMED_ARGUMENT,      // a file named on the command line
    NAMED_TITLE,
};

struct NameInfo {
    NameEvent event;
    NameKind kind;
    const char* name;   // never null
    const char* text;   // never null
    long number;
};
using NamesTap = void (*)(const NameInfo& info);

// Sets the tap; nullptr turns it off. Owned by input/files.cpp.
void set_names_tap(NamesTap tap);
// The tap in use (nullptr when off).
extern const NamesTap& names_tap;

// Calls the tap, when set, with the event; name and text may be null (taken as "").
void tell_name(NameEvent event, NameKind kind, const char* name, const char* text = nullptr,
               long number = 0);
