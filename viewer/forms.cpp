// The table of the forms of the preview.
#include "viewer/forms.h"

#include <iterator>

namespace kv {

namespace {

// One row a form; the completion test reads the names from these rows.
const FormInfo FORMS[] = {
    {Form::Terminal, "terminal", "the default: the pages with terminal attributes", false, false},
    {Form::Html, "html", "one positioned block per page", false, false},
    {Form::Pdf, "pdf", "one page per sheet, at the size of the paper", true, false},
    {Form::Png, "png", "one picture per sheet, drawn like the PDF", true, true},
    {Form::Text, "text", "plain UTF-8, a form feed between pages", false, false},
};

}  // namespace

const FormInfo* forms_begin()
{
    return std::begin(FORMS);
}

const FormInfo* forms_end()
{
    return std::end(FORMS);
}

const FormInfo* find_form(const std::string& name)
{
    for (const FormInfo& f : FORMS) {
        if (name == f.name) return &f;
    }
    return nullptr;
}

const FormInfo& form_info(Form form)
{
    for (const FormInfo& f : FORMS) {
        if (f.form == form) return f;
    }
    return FORMS[0];
}

std::string form_names(const char* sep)
{
    std::string names;
    for (const FormInfo& f : FORMS) names += (names.empty() ? "" : sep) + std::string(f.name);
    return names;
}

}  // namespace kv
