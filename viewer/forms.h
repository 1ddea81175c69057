// The forms of the preview: one table that the usage, the parsing of --to
// and the completion test all read.
#pragma once

#include <string>

namespace kv {

enum class Form { Terminal, Html, Pdf, Png, Text };

struct FormInfo {
    Form form;
    const char* name;
    const char* help;        // one line of the usage
    bool needs_file;         // written only with --out
    bool file_per_sheet;     // one file for each sheet, never standard output
};

// The forms, in the order the usage lists them.
const FormInfo* forms_begin();
const FormInfo* forms_end();
// The form of the name, or null.
const FormInfo* find_form(const std::string& name);
const FormInfo& form_info(Form form);
// The names joined by sep: "terminal|html|pdf|png|text".
std::string form_names(const char* sep);

}  // namespace kv
