// Test helper: feeds a printer model from a small script of bytes and code
// sequences, so a case reads like the stream the formatter sends.
//
//   plain bytes     as they stand ("ab\r__")
//   [F2:1B 33 12]   the switch to fractional line feeds, 2 steps a line
//   [W:1B 32]       the switch back to whole line feeds
//   [Ta:61 08 22]   translation of the character a
//   [PE:1B 45]      printer code of the character E
//   [O:1B 40]       an output code
//   [L10] [N3]      page length 10 lines, page number 3 (nothing is sent)
// A sequence with no bytes ("[F2:]") reaches the printer as nothing.
#pragma once

#include <cstdlib>
#include <string>

#include "viewer/model.h"

namespace kvtest {

inline void feed_code(kv::Printer& p, const std::string& item)
{
    char kind = item[0];
    if (kind == 'L' || kind == 'N') {
        int v = std::atoi(item.c_str() + 1);
        if (kind == 'L') p.set_page_length(v);
        else p.set_page_number(v);
        return;
    }
    size_t colon = item.find(':');
    kv::CodeInfo info;
    switch (kind) {
    case 'F': info.kind = kv::CodeKind::Fractional; info.steps = std::atoi(item.c_str() + 1); break;
    case 'W': info.kind = kv::CodeKind::Whole; break;
    case 'T':
        info.kind = kv::CodeKind::Translation;
        info.ch = static_cast<unsigned char>(item[1]);
        break;
    case 'P':
        info.kind = kv::CodeKind::PrinterCode;
        info.ch = static_cast<unsigned char>(item[1]);
        break;
    default: info.kind = kv::CodeKind::Output; break;
    }
    p.code_begin(info);
    const char* s = item.c_str() + colon + 1;
    char* end = nullptr;
    for (long v = std::strtol(s, &end, 16); end != s; v = std::strtol(s, &end, 16)) {
        p.put(static_cast<unsigned char>(v));
        s = end;
    }
    p.code_end();
}

inline void feed(kv::Printer& p, const std::string& script)
{
    for (size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '[') {
            p.put(static_cast<unsigned char>(script[i]));
            continue;
        }
        size_t close = script.find(']', i);
        feed_code(p, script.substr(i + 1, close - i - 1));
        i = close;
    }
}

// The dump of a finished model fed with script.
inline std::string dump_of(const std::string& script, const kv::Setup& setup = kv::Setup())
{
    kv::Printer p(setup);
    feed(p, script);
    p.finish();
    return p.dump();
}

}  // namespace kvtest
