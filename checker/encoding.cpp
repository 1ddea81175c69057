// kelvo-check's encoding checks: what the decoders made of each piece, what the charset lacks.
#include "checker/encoding.h"

#include "checker/engine.h"

#include <algorithm>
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

// The digits are a minimum, not a limit: with 4, 0xE9 gives 00E9 and 0x1F600 gives 1F600 uncut.
std::string hex(int v, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, static_cast<unsigned>(v));
    return buf;
}

bool noncharacter(int32_t cp)
{
    // Besides the block FDD0 to FDEF, the mask catches the last two code points of every plane:
    // 0x1FFFE and 0x1FFFF both give 0xFFFE once the plane and the lowest bit are masked off.
    return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
}

bool printable(int32_t cp)
{
    // Control characters, surrogates, unassigned and private-use code points count as unprintable.
    utf8proc_category_t c = utf8proc_category(cp);
    return !(c == UTF8PROC_CATEGORY_CC || c == UTF8PROC_CATEGORY_CS || c == UTF8PROC_CATEGORY_CN ||
             c == UTF8PROC_CATEGORY_CO || noncharacter(cp));
}

// A character as a message names it: itself and its number, or only the
// number for one that does not print.
std::string named(int32_t cp)
{
    std::string number = "U+" + hex(cp, 4);
    // A character of width zero, such as the combining accent U+0301, would join the text before
    // it in the message, so it too is told by number alone.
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
        // Gives the length of the sequence at p, or a negative error for a broken or incomplete
        // one; no bytes at all count as valid.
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
    std::string raw(line.raw.data(), line.raw_size);
    if (!line.raw_cut)
        return raw;
    size_t lead = raw.size();
    while (lead > 0 && raw.size() - lead < 4 && (raw[lead - 1] & 0xC0) == 0x80)
        --lead;
    if (lead > 0 && (static_cast<unsigned char>(raw[lead - 1]) & 0x80))
        raw.resize(lead - 1);
    return raw;
}

// Most characters past the limit that the char-limit error names.
constexpr size_t OVER_LIMIT_NAMED = 8;

// A character that found every slot taken: the first makes the error, each
// later new one is counted in it.
void over_limit(Checker& ck, int32_t cp, const Place& at)
{
    std::vector<int32_t>& over = ck.encoding.over_limit;
    if (std::find(over.begin(), over.end(), cp) != over.end())
        return;
    over.push_back(cp);
    if (over.size() == 1)
        ck.encoding.limit_at = add_plain(ck, at, Check::CHARACTER_LIMIT, "");
}

// The char-limit error, once the run has met every character past the limit.
void tell_over_limit(Checker& ck)
{
    const std::vector<int32_t>& over = ck.encoding.over_limit;
    if (ck.encoding.limit_at < 0)
        return;
    std::string names;
    for (size_t i = 0; i < over.size() && i < OVER_LIMIT_NAMED; ++i)
        names += (i == 0 ? "" : ", ") + named(over[i]);
    if (over.size() > OVER_LIMIT_NAMED)
        names += " and " + std::to_string(over.size() - OVER_LIMIT_NAMED) + " more";
    Diagnostic& d = ck.store.out.diagnostics[static_cast<size_t>(ck.encoding.limit_at)];
    d.level = Level::Error;
    d.message = std::to_string(over.size()) + (over.size() == 1 ? " character" : " characters") +
        " past the " + std::to_string(CHAR_SLOTS) +
        " different characters beyond ASCII that a run holds, each read as ?: " + names +
        "; write some of them with a translation (.TR) or a printer code (.PC), or format the "
        "document in parts";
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
    keep_piece(p, line);
    switch (p.note) {
    case PIECE_CHAR: check_char(ck, p, at); break;
    case PIECE_MALFORMED: check_malformed(ck, p, at, set); break;
    case PIECE_ZERO:
        report(ck, at, Check::ZERO_BYTE, "byte " + std::to_string(p.raw[0]) +
                                    " reads as zero and is dropped; the rest of the line stays");
        break;
    case PIECE_LIMIT: over_limit(ck, p.cp, at); break;
    case PIECE_HIGH: break;
    case PIECE_BOM: break;
    }
}

void check_plain_byte(unsigned char b, const Place& at, LineCoding* line)
{
    // Comes before the test, since the check for UTF-8 needs the ASCII bytes of the line as well.
    keep_raw(b, line);
    if (b < 128 || line->high_seen)
        return;
    // From here on the place and value stay those of the first high byte until end_coding_line
    // resets them.
    line->high_seen = true;
    line->high_at = at;
    line->high_byte = b;
}

namespace {

constexpr const char* UTF8_DECLARATION = ".. coding: utf-8";

std::string folded_as(int b)
{
    char c = static_cast<char>(fold_fresh_byte(b));
    return c > 32 && c < 127 ? std::string("\"") + c + "\"" : "code " + std::to_string(c);
}

// The first line of a file read at seven bits that holds UTF-8: one error
// for the file, with the declaration as its fix.
int utf8_at_seven_bits(Checker& ck, const LineCoding& line)
{
    int at = report(ck, line.high_at, Check::HIGH_BYTE,
                    "this file is UTF-8 but is read at 7 bits (byte " +
                        std::to_string(line.high_byte) + " here reads as " +
                        folded_as(line.high_byte) + "): put \"" + UTF8_DECLARATION +
                        "\" on its first line or give --encoding=utf-8",
                    Level::Error);
    if (at < 0)
        return at;
    Diagnostic& d = ck.store.out.diagnostics[static_cast<size_t>(at)];
    d.fixes.push_back({Place{line.high_at.file, 1, 1}, 0, std::string(UTF8_DECLARATION) + "\n",
                       "Declare the file UTF-8 (" + std::string(UTF8_DECLARATION) + ")"});
    return at;
}

// The first byte above 127 of a line that is no UTF-8, read at seven bits.
void high_byte(Checker& ck, const LineCoding& line)
{
    report(ck, line.high_at, Check::HIGH_BYTE,
           "byte " + std::to_string(line.high_byte) + " is read as its low seven bits (" +
               folded_as(line.high_byte) +
               "), so a character beyond ASCII becomes wrong ones; write such characters with a "
               "translation (.TR) or a printer code (.PC), or give the file's encoding with "
               "--encoding");
}

// What the bytes of a UTF-8 file read at seven bits cause on their lines.
bool caused_by_bytes(const Diagnostic& d)
{
    for (Check c : {Check::HIGH_BYTE, Check::ZERO_BYTE, Check::ILL_FORMED_WORD,
                    Check::UNKNOWN_PAIR, Check::FORMATTER})
        if (d.check == check_name(c))
            return d.level == Level::Warning;
    return false;
}

// The findings on the lines of a UTF-8 file read at seven bits are counted
// in a note of its error, not told one by one.
void count_caused(Checker& ck)
{
    std::vector<Diagnostic>& all = ck.store.out.diagnostics;
    for (const auto& [file, f] : ck.encoding.seven_bit) {
        if (f.error < 0)
            continue;
        std::map<std::string, int> counted;
        int total = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            Diagnostic& d = all[i];
            if (static_cast<int>(i) == f.error || d.place.file != file ||
                !f.lines.count(d.place.line) || !caused_by_bytes(d))
                continue;
            counted[d.check]++;
            total++;
            d.check.clear();   // taken out when the run ends
        }
        if (total == 0)
            continue;
        std::string by;
        for (const auto& [check, n] : counted)
            by += (by.empty() ? "" : ", ") + std::to_string(n) + " " + check;
        Diagnostic& e = all[static_cast<size_t>(f.error)];
        e.notes.push_back({e.place, "and " + std::to_string(total) + " more findings on the " +
                                        std::to_string(f.lines.size()) +
                                        " lines of these bytes (" + by + "), not shown"});
    }
}

}   // namespace

// The first byte above 127 of a line read at seven bits, said once the line
// is whole: a file whose first such line is UTF-8 gets one error, and its
// later lines of UTF-8 are noted for it; a line that is no UTF-8 is told.
void end_coding_line(Checker& ck, LineCoding* line)
{
    if (line->high_seen) {
        SevenBitFile& f = ck.encoding.seven_bit[line->high_at.file];
        bool utf8 = valid_utf8(kept_whole(*line));
        if (f.error < 0 && utf8)
            f.error = utf8_at_seven_bits(ck, *line);
        if (f.error >= 0 && utf8)
            f.lines.insert(line->high_at.line);
        else
            high_byte(ck, *line);
        line->high_at = Place{};
        line->high_byte = 0;
    }
    line->raw_size = 0;
    line->raw_cut = line->high_seen = false;
}

void check_declaration(Checker& ck, const std::string& text, const Place& at)
{
    char name[CODESET_NAME_SIZE];
    CodeSet set;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    if (!declared_coding(p, static_cast<int>(text.size()), name) || find_codeset(name, true, &set))
        return;
    report(ck, at, Check::CODING,
           std::string("coding ") + name +
               " is no encoding that kelvo knows (7bit, utf-8 or a code page of iconv): the file "
               "is read in the run's encoding, " + run_encoding.name);
}

void finish_encoding_checks(Checker& ck)
{
    tell_over_limit(ck);
    count_caused(ck);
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
