// The table of the forms of the preview, each with the renderer it is drawn by.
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

}  // namespace

Rows<FormInfo> forms()
{
    return {std::begin(FORMS), std::end(FORMS)};
}

const FormInfo* find_form(const std::string& name)
{
    return row_named(forms(), name);
}

const FormInfo& form_info(Form form)
{
    for (const FormInfo& f : FORMS) {
        if (f.form == form) return f;
    }
    return FORMS[0];
}


}  // namespace kv
