// The tables of the printer models and the papers (apart from the forms, so
// that what reads them needs no renderer).
#include <iterator>

#include "viewer/forms.h"

namespace kv {

namespace {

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

}  // namespace

Rows<PrinterInfo> printers()
{
    return {std::begin(PRINTERS), std::end(PRINTERS)};
}

Rows<PaperInfo> papers()
{
    return {std::begin(PAPERS), std::end(PAPERS)};
}

const PrinterInfo* find_printer(const std::string& name)
{
    return row_named(printers(), name);
}

const PaperInfo* find_paper(const std::string& name)
{
    return row_named(papers(), name);
}

const PaperInfo& paper_info(PaperKind kind)
{
    for (const PaperInfo& p : PAPERS) {
        if (p.kind == kind) return p;
    }
    return PAPERS[std::size(PAPERS) - 1];
}

}  // namespace kv
