// Fuzz target of the printer model: a random byte stream read by the generic
// or the escp model, with code sequences marked in it, then dumped and
// rendered as terminal, text and HTML; the same stream with each sheet
// handed on as it is finished must give the same text.
//
// Input layout: byte 0 picks the model (bit 0), no composition (bit 1), the
// wide carriage (bit 2) and whether byte 0xFF marks code sequences (bit 3);
// byte 1 is the formatter's page length in lines. With the marks on, 0xFF
// and the next byte begin a code sequence of the kind that byte names (or,
// inside one, end it; 0xFF 0xFF is the byte 0xFF itself).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "viewer/model.h"
#include "viewer/render.h"

namespace {

kv::CodeInfo code_of(uint8_t b)
{
    kv::CodeInfo info;
    info.kind = static_cast<kv::CodeKind>(b % 5);
    info.ch = static_cast<unsigned char>(32 + (b >> 3) % 95);
    info.steps = 1 + (b >> 5) % 4;
    return info;
}

void feed(kv::Printer& p, const uint8_t* data, size_t size, bool marks)
{
    bool in_code = false;
    for (size_t i = 0; i < size; ++i) {
        if (!marks || data[i] != 0xFF || i + 1 >= size) {
            p.put(data[i]);
            continue;
        }
        uint8_t next = data[++i];
        if (next == 0xFF) p.put(next);
        else if (in_code) p.code_end(), in_code = false;
        else p.code_begin(code_of(next)), in_code = true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    kv::Setup setup;
    setup.model = data[0] & 1 ? kv::Model::Escp : kv::Model::Generic;
    setup.compose = !(data[0] & 2);
    if (data[0] & 4) setup.carriage = 136 * kv::H_UNITS_PER_INCH / 10;
    kv::Printer printer(setup), streamed(setup);
    kv::StringSink text;
    auto renderer = kv::text_renderer(text);
    int index = 0;
    streamed.set_sheet_sink([&](const kv::Sheet& sheet) { renderer->sheet(sheet, ++index); });
    for (kv::Printer* p : {&printer, &streamed}) {
        p->set_page_length(data[1]);
        feed(*p, data + 2, size - 2, (data[0] & 8) != 0);
        p->finish();
    }
    printer.dump();
    printer.summary();
    kv::render_terminal(printer.sheets());
    if (kv::render_text(printer.sheets()) != text.text) std::abort();
    kv::render_html(printer.sheets());
    return 0;
}
