// The tables of the forms of the preview, the printer models and the papers.
#include "viewer/forms.h"

#include <iterator>

namespace kv {

namespace {

// One row a form; the test of the completion and the documents reads the
// names from these rows.
const FormInfo FORMS[] = {
    {Form::Terminal, "terminal", "the default: the pages with terminal attributes", false, false,
     [](const RenderTo& to) { return terminal_renderer(*to.sink); }},
    {Form::Html, "html", "one positioned block per page", false, false,
     [](const RenderTo& to) { return html_renderer(*to.sink, to.paper); }},
    {Form::Pdf, "pdf", "one page per sheet, at the size of the paper", true, false,
     [](const RenderTo& to) { return pdf_renderer(*to.sink, to.paper); }},
    {Form::Png, "png", "one picture per sheet, drawn like the PDF", true, true,
     [](const RenderTo& to) { return png_renderer(to.pages, to.dpi, to.paper); }},
    {Form::Text, "text", "plain UTF-8, a form feed between pages", false, false,
     [](const RenderTo& to) { return text_renderer(*to.sink); }},
};

const PrinterInfo PRINTERS[] = {
    {Model::Generic, "generic"},
    {Model::Escp, "escp"},
};

const PaperInfo PAPERS[] = {
    {PaperKind::Letter, "letter", 612, 792},
    {PaperKind::A4, "a4", 595.28, 841.89},
    {PaperKind::Legal, "legal", 612, 1008},
    {PaperKind::Auto, "auto", 0, 0},
};

template <typename Row>
const Row* row_named(Rows<Row> rows, const std::string& name)
{
    for (const Row& r : rows) {
        if (name == r.name) return &r;
    }
    return nullptr;
}

}  // namespace

Rows<FormInfo> forms()
{
    return {std::begin(FORMS), std::end(FORMS)};
}

Rows<PrinterInfo> printers()
{
    return {std::begin(PRINTERS), std::end(PRINTERS)};
}

Rows<PaperInfo> papers()
{
    return {std::begin(PAPERS), std::end(PAPERS)};
}

const FormInfo* find_form(const std::string& name)
{
    return row_named(forms(), name);
}

const PrinterInfo* find_printer(const std::string& name)
{
    return row_named(printers(), name);
}

const PaperInfo* find_paper(const std::string& name)
{
    return row_named(papers(), name);
}

const FormInfo& form_info(Form form)
{
    for (const FormInfo& f : FORMS) {
        if (f.form == form) return f;
    }
    return FORMS[0];
}

const PaperInfo& paper_info(PaperKind kind)
{
    for (const PaperInfo& p : PAPERS) {
        if (p.kind == kind) return p;
    }
    return PAPERS[std::size(PAPERS) - 1];
}

}  // namespace kv
