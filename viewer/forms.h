// The tables of kelvo-view's named choices (forms, printer models, papers), which the
// options, the usage, the renderers and the tests read.
#pragma once

#include <memory>
#include <string>

#include "viewer/model.h"
#include "viewer/render.h"

namespace kv {

enum class Form { Terminal, Html, Pdf, Png, Text };

// Where a renderer draws: the preview's one sink, or, for a form with a
// file per sheet, the sink of each picture; the paper and resolution asked.
struct RenderTo {
    ByteSink* sink;     // null for a form with a file per sheet
    PageSinks pages;    // only for a form with a file per sheet
    Paper paper;
    double dpi;
};

struct FormInfo {
    Form form;
    const char* name;
    const char* help;        // one line of the usage
    bool needs_file;         // written only with --out
    bool file_per_sheet;     // one file for each sheet, never standard output
    std::unique_ptr<SheetRenderer> (*make)(const RenderTo& to);
};

struct PrinterInfo {
    Model model;
    const char* name;
};

struct PaperInfo {
    PaperKind kind;
    const char* name;
    double width_pt, height_pt;   // 0 for auto: the carriage's paper, as high as the form
};

// A table's rows, in the order the usage lists them.
template <typename Row>
struct Rows {
    const Row* first;
    const Row* last;
    const Row* begin() const { return first; }
    const Row* end() const { return last; }
};
Rows<FormInfo> forms();
Rows<PrinterInfo> printers();
Rows<PaperInfo> papers();

// The row of the name, or null.
const FormInfo* find_form(const std::string& name);
const PrinterInfo* find_printer(const std::string& name);
const PaperInfo* find_paper(const std::string& name);
const FormInfo& form_info(Form form);
const PaperInfo& paper_info(PaperKind kind);

// The row of a table named name, or null.
template <typename Row>
const Row* row_named(Rows<Row> rows, const std::string& name)
{
    for (const Row& r : rows) {
        if (name == r.name) return &r;
    }
    return nullptr;
}

// The names of a table joined by sep, the last by last (sep when null):
// "terminal|html|pdf|png|text", "generic or escp".
template <typename Row>
std::string names_of(Rows<Row> rows, const char* sep, const char* last = nullptr)
{
    std::string names;
    for (const Row* r = rows.begin(); r != rows.end(); ++r) {
        if (r != rows.begin()) names += r + 1 == rows.end() && last ? last : sep;
        names += r->name;
    }
    return names;
}

}  // namespace kv
