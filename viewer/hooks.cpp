// Connects the formatter's output sink and code emission to a printer model.
#include "viewer/hooks.h"

#include "base/output.h"
#include "base/params.h"
#include "device/device.h"
#include "driver/driver.h"
#include "format/format.h"
#include "text/charmap.h"
#include "text/encoding.h"
#include "translate/translate.h"

namespace kv {

namespace {

Printer* target = nullptr;

void tell_page()
{
    target->set_page_length(params.page_length.s[0]);
    target->set_page_number(page.current_page);
}

// Once the run has characters beyond ASCII, the text's bytes above 127 are
// read in the run's charset, in which the output sink sends them.
void tell_charset()
{
    StreamCharset charset;
    if (run_charset.kind == CODE_UTF8)
        charset.use_utf8();
    else
        charset.use_page(run_charset.high);
    target->read_text_in(charset);
}

void tap_byte(unsigned char b)
{
    tell_page();
    if (b >= 128 && !target->reads_text_charset() && slots_in_use())
        tell_charset();
    target->put(b);
}

// The bytes of a sequence sent while a page outside the selected range is
// laid out are dropped by the output sink; the printer then receives an
// empty sequence, which does nothing.
void tap_code(int begin, pos_t code)
{
    if (!begin) {
        target->code_end();
        return;
    }
    tell_page();
    target->code_begin(classify_code(code));
}

}  // namespace

CodeInfo classify_code(pos_t code)
{
    CodeInfo info;
    if (code == paper.FRCODE) {
        info.kind = CodeKind::Fractional;
        info.steps = paper.FRSTEPS;
        return info;
    }
    if (code == paper.WHCODE) {
        info.kind = CodeKind::Whole;
        return info;
    }
    for (int i = 0; i < TABLE_CHARS; ++i) {
        if (trtab[i] == code || pctab[i] == code) {
            info.kind = trtab[i] == code ? CodeKind::Translation : CodeKind::PrinterCode;
            info.ch = static_cast<unsigned char>(i + TABLE_FIRST);
            return info;
        }
    }
    info.kind = CodeKind::Output;
    return info;
}

int run_formatter(Printer& printer, const std::vector<std::string>& args)
{
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    target = &printer;
    set_output_tap(tap_byte);
    set_code_tap(tap_code);
    int status = kelvo_run(static_cast<int>(copy.size()), argv.data());
    set_output_tap(nullptr);
    set_code_tap(nullptr);
    target = nullptr;
    printer.finish();
    return status;
}

}  // namespace kv
