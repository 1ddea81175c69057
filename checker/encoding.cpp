// kelvo-check's encoding checks, each with its place in characters: what the decoders made of each piece, and what the charset lacks.
#include "checker/encoding.h"

#include "checker/engine.h"

#include <cstdio>
#include <map>
#include <vector>
#include <utf8proc.h>

#include "text/charmap.h"
#include "text/chars.h"
#include "text/encoding.h"
#include "translate/translate.h"

namespace kc {

namespace {

std::string hex(int v, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, static_cast<unsigned>(v));
    return buf;
}

bool noncharacter(int32_t cp)
{
    return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
}

bool printable(int32_t cp)
{
    utf8proc_category_t c = utf8proc_category(cp);
    return !(c == UTF8PROC_CATEGORY_CC || c == UTF8PROC_CATEGORY_CS || c == UTF8PROC_CATEGORY_CN ||
             c == UTF8PROC_CATEGORY_CO || noncharacter(cp));
}

// A character as a message names it: itself and its number, or only the
// number for one that does not print.
std::string named(int32_t cp)
{
    std::string number = "U+" + hex(cp, 4);
    if (!printable(cp) || utf8proc_charwidth(cp) == 0)
        return number;
    unsigned char b[4];
    int n = utf8_bytes(cp, b);
    return std::string(reinterpret_cast<char*>(b), static_cast<size_t>(n)) + " (" + number + ")";
}

// A wide or unprintable character: what a terminal makes of it.
void check_width(Checker& ck, int32_t cp, const Place& at)
{
    if (!printable(cp)) {
        report(ck, at, Check::CHARACTER_WIDTH,
               "character " + named(cp) + " is not printable; kelvo counts it as one column");
        return;
    }
    int w = utf8proc_charwidth(cp);
    if (w == 2)
        report(ck, at, Check::CHARACTER_WIDTH, "character " + named(cp) +
                                     " takes two columns on a terminal; kelvo counts it as one");
    else if (w == 0)
        report(ck, at, Check::CHARACTER_WIDTH, "character " + named(cp) +
                                     " takes no column on a terminal; kelvo counts it as one");
}

void check_char(Checker& ck, const Piece& p, const Place& at)
{
    if (p.cp < 0x80)
        return;
    check_width(ck, p.cp, at);
    unsigned char out[4];
    if (encode_char(run_charset, p.cp, out) > 0)
        return;
    Missing& m = ck.encoding.missing[p.cp];
    if (m.count++ == 0) {
        m.first = at;
        m.slot = p.ch;
        ck.encoding.missing_order.push_back(p.cp);
    }
}

void check_malformed(Checker& ck, const Piece& p, const Place& at, const CodeSet& set)
{
    std::string byte = "byte 0x" + hex(p.raw[0], 2);
    std::string why = set.kind == CODE_UTF8 ? " is not part of a well-formed UTF-8 character"
                                            : std::string(" has no character in ") + set.name;
    report(ck, at, Check::MALFORMED, byte + why + "; it is read as U+FFFD", Level::Error);
}

bool valid_utf8(const std::string& raw)
{
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(raw.data());
    utf8proc_ssize_t n = static_cast<utf8proc_ssize_t>(raw.size());
    while (n > 0) {
        utf8proc_int32_t cp;
        utf8proc_ssize_t k = utf8proc_iterate(p, n, &cp);
        if (k <= 0)
            return false;
        p += k;
        n -= k;
    }
    return true;
}

// The bytes kept of a line; of a line cut at RAW_KEPT, without a last
// sequence that the cut may have split.
std::string kept_whole(const LineCoding& line)
{
    std::string raw = line.raw;
    if (!line.raw_cut)
        return raw;
    size_t lead = raw.size();
    while (lead > 0 && raw.size() - lead < 4 && (raw[lead - 1] & 0xC0) == 0x80)
        --lead;
    if (lead > 0 && (static_cast<unsigned char>(raw[lead - 1]) & 0x80))
        raw.resize(lead - 1);
    return raw;
}

}   // namespace

void start_encoding_checks(Checker& ck)
{
    ck.encoding = EncodingChecks{};
}

void check_piece(Checker& ck, const Piece& p, const Place& at, const CodeSet& set, LineCoding* line)
{
    if (p.note == PIECE_HIGH) {
        check_plain_byte(p.raw[0], at, line);   // which keeps the byte
        return;
    }
    if (line->raw.size() + static_cast<size_t>(p.bytes) <= RAW_KEPT)
        line->raw.append(reinterpret_cast<const char*>(p.raw), static_cast<size_t>(p.bytes));
    else
        line->raw_cut = true;
    switch (p.note) {
    case PIECE_CHAR: check_char(ck, p, at); break;
    case PIECE_MALFORMED: check_malformed(ck, p, at, set); break;
    case PIECE_ZERO:
        report(ck, at, Check::ZERO_BYTE, "byte " + std::to_string(p.raw[0]) +
                                    " reads as zero and is dropped; the rest of the line stays");
        break;
    case PIECE_LIMIT:
        if (!ck.encoding.limit_told)
            report(ck, at, Check::CHARACTER_LIMIT, "character " + named(p.cp) +
                                         " is one more than the " + std::to_string(CHAR_SLOTS) +
                                         " different characters beyond ASCII that a run holds: "
                                         "it and every later new one are read as ?");
        ck.encoding.limit_told = true;
        break;
    case PIECE_HIGH: break;
    case PIECE_BOM: break;
    }
}

void check_plain_byte(unsigned char b, const Place& at, LineCoding* line)
{
    keep_raw(b, line);
    if (b < 128 || line->high_seen)
        return;
    line->high_seen = true;
    line->high_at = at;
    line->high_byte = b;
}

// The first byte above 127 of a line read at seven bits, said once the line
// is whole: a UTF-8 line is named as such, with the cure.
void end_coding_line(Checker& ck, LineCoding* line)
{
    if (line->high_seen) {
        int b = line->high_byte;
        char c = static_cast<char>(fold_fresh_byte(b));
        std::string what = c > 32 && c < 127 ? std::string("\"") + c + "\"" : "code " + std::to_string(c);
        std::string cure = valid_utf8(kept_whole(*line))
                               ? "; the line is valid UTF-8: put \".. coding: utf-8\" on the file's "
                                 "first line or give --encoding=utf-8"
                               : "; write such characters with a translation (.TR) or a printer "
                                 "code (.PC), or give the file's encoding with --encoding";
        report(ck, line->high_at, Check::HIGH_BYTE,
               "byte " + std::to_string(b) + " is read as its low seven bits (" + what +
                   "), so a character beyond ASCII becomes wrong ones" + cure);
    }
    *line = LineCoding{};
}

void check_declaration(Checker& ck, const std::string& text, const Place& at)
{
    char name[CODESET_NAME_SIZE];
    CodeSet set;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    if (!declared_coding(p, static_cast<int>(text.size()), name) || find_codeset(name, true, &set))
        return;
    report(ck, at, Check::CODING,
           std::string("coding ") + name + " is no encoding that kelvo knows (7bit, utf-8 or a code "
           "page of iconv): the file is read in the run's encoding, " + run_encoding.name);
}

void finish_encoding_checks(Checker& ck)
{
    for (int32_t cp : ck.encoding.missing_order) {
        const Missing& m = ck.encoding.missing[cp];
        if (table_entry(trtab, m.slot) != NULLPOS)
            continue;
        std::string times = m.count > 1 ? " (" + std::to_string(m.count) + " times)" : "";
        report(ck, m.first, Check::CHARSET,
               "no character " + named(cp) + " in " + run_charset.name +
                   " and no translation (.TR): it is printed as ?" + times);
    }
}

}   // namespace kc
