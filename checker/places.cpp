// Where what the run reads stands: each source's line and column, the
// expansions a line came through, and the line being read.
#include "checker/engine.h"

#include "checker/bytes.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/limits.h"
#include "base/params.h"
#include "definitions/definitions.h"
#include "input/input.h"
#include "text/charmap.h"
#include "text/chars.h"
#include "text/decode.h"

namespace kc {

// A text of the run (a name, a value: its characters beyond ASCII as the
// run's internal bytes) as the writer reads it, in UTF-8. Valid until the
// next run gives the characters their bytes anew.
std::string outside(const std::string& s)
{
    if (!slots_in_use())
        return s;
    std::string out;
    for (char c : s) {
        unsigned char b[4];
        int n = outside_bytes(static_cast<unsigned char>(c), b);
        out.append(reinterpret_cast<const char*>(b), static_cast<size_t>(n));
    }
    return out;
}

int columns_of(const std::string& text)
{
    int n = 0;
    for (char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

void clear_place(Place* p)
{
    p->file.clear();
    p->line = p->column = 0;
}

void copy_place(Place* to, const Place& from)
{
    if (to->file != from.file)
        to->file = from.file;
    to->line = from.line;
    to->column = from.column;
}

// Where a message about the text being handled now stands: the title's
// command while a page title is printed, else the line just read.
Place current_place(Checker& ck)
{
    return ck.lines.in_title ? ck.lines.title_place : ck.reading.line_place;
}

namespace {

// The place of a byte of a source, a line read back from a diversion
// placed where that line was diverted from.
Place source_place(Checker& ck, const Source& s, int line, int column)
{
    if (!s.diversion.empty()) {
        const std::vector<Place>& from = ck.names.diverted[s.diversion];
        if (line >= 1 && static_cast<size_t>(line) <= from.size()) {
            Place p = from[static_cast<size_t>(line) - 1];
            if (p.column == 1)
                p.column = column;
            return p;
        }
    }
    return Place{s.name, line, column};
}

}   // namespace

// The diversion file's line that text placed at `at` was read back from,
// when it stands in the line just read; line 0 for none.
Place read_back_from(Checker& ck, const Place& at)
{
    const Place& via = ck.reading.line_via;
    if (via.line > 0 && !ck.lines.in_title && at.file == ck.reading.line_place.file &&
        at.line == ck.reading.line_place.line && via.file != at.file)
        return via;
    return Place{};
}

const std::vector<Origin>& origins(const Chain& chain)
{
    static const std::vector<Origin> none;
    return chain ? *chain : none;
}

// The expansions that the innermost one being read came through.
Chain inner_chain(Checker& ck)
{
    return ck.reading.frames.empty() ? nullptr : ck.reading.frames.back().chain;
}

// Expansions whose text has all been read are done.
void pop_done(Checker& ck)
{
    while (!ck.reading.frames.empty() && ck.reading.frames.back().base >= pushback_count)
        ck.reading.frames.pop_back();
}

const Frame& FrameStack::push(int base, const Place& call, Chain chain)
{
    if (depth_ == all_.size())
        all_.emplace_back();
    Frame& f = all_[depth_++];
    f.base = base;
    copy_place(&f.call, call);
    f.chain = std::move(chain);
    return f;
}

Place fresh_place(Checker& ck)
{
    Place p;
    copy_fresh_place(ck, &p);
    return p;
}

void copy_fresh_place(Checker& ck, Place* to)
{
    auto it = ck.reading.sources.find(ck.reading.stream);
    if (it == ck.reading.sources.end()) {
        copy_place(to, ck.reading.line_place);
        return;
    }
    const Source& s = it->second;
    if (!s.diversion.empty()) {
        copy_place(to, source_place(ck, s, s.last_line, s.last_column));
        return;
    }
    if (to->file != s.name)
        to->file = s.name;
    to->line = s.last_line;
    to->column = s.last_column;
}

// Where text read now stands: at the outermost call while it comes from an
// expansion, else where the latest byte was read.
Place reading_place(Checker& ck)
{
    pop_done(ck);
    if (pushback_count > 0 && !ck.reading.frames.empty())
        return ck.reading.frames.front().call;
    return fresh_place(ck);
}

std::string_view source_line_text(Checker& ck)
{
    Source& s = ck.reading.sources[ck.reading.stream];
    return s.last_newline ? s.last_text().view() : s.text().view();
}

namespace {

void __attribute__((noinline)) tell_long_line(Checker& ck, const Source& s)
{
    add_plain(ck, source_place(ck, s, s.line, LINE_BUDGET + 1), Check::LONG_LINE,
              "line of " + std::to_string(s.length) + " characters: the line reader takes " +
                  std::to_string(LINE_BUDGET) + " as one line and the rest, from column " +
                  std::to_string(LINE_BUDGET + 1) + " and its line end, as another");
}

void end_source_line(Checker& ck, Source& s)
{
    if (s.length >= LINE_BUDGET)
        tell_long_line(ck, s);
    if (s.line <= 2 && s.diversion.empty())
        check_declaration(ck, std::string(s.text().view()), source_place(ck, s, s.line, 1));
    s.now = 1 - s.now;   // the line just ended is the last one
    s.text().size = 0;
    s.length = 0;
    if (s.line < INT_MAX)
        s.line++;
    s.column = 1;
    end_coding_line(ck, &s.coding);
    s.last_newline = true;
}

// The line being read begins at the next character of s. Of a file, its
// place is written over the last one's, which keeps the room of its name.
void line_starts_at(Checker& ck, const Source& s)
{
    Reading& r = ck.reading;
    if (!s.diversion.empty()) {
        r.line_place = source_place(ck, s, s.line, s.column);
        r.line_via = Place{s.diversion, s.line, s.column};
        return;
    }
    if (r.line_place.file != s.name)   // most lines: the file of the last one
        r.line_place.file = s.name;
    r.line_place.line = s.line;
    r.line_place.column = s.column;
    r.line_via.file.clear();
    r.line_via.line = r.line_via.column = 0;
}

// One character as the formatter reads it (PIECE_NONE: bytes dropped),
// one column on; the checks are told its place first. A line keeps
// TEXT_KEPT characters of its text, and its counts stop at their largest.
void take_char(Checker& ck, Source& s, int ch)
{
    s.last_line = s.line;
    s.last_column = s.column;
    if (ck.reading.awaiting_line) {
        line_starts_at(ck, s);
        ck.reading.awaiting_line = false;
    }
    if (ch == PIECE_NONE)
        return;
    if (ch == '\n') {
        end_source_line(ck, s);
        return;
    }
    s.text().add(static_cast<char>(ch));
    s.length++;
    if (s.column < INT_MAX)
        s.column++;
    s.last_newline = false;
}

// A stretch of such characters at once, as take_char would take each.
void take_stretch(Source& s, const unsigned char* bytes, int k)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    keep_raw_bytes(text, static_cast<size_t>(k), &s.coding);
    s.text().add(text, static_cast<size_t>(k));
    s.length += k;
    s.last_line = s.line;
    long column = s.column;
    s.last_column = static_cast<int>(std::min<long>(column + k - 1, INT_MAX));
    s.column = static_cast<int>(std::min<long>(column + k, INT_MAX));
    s.last_newline = false;
}

}   // namespace

// The bytes of a plain run are a character each; those that the character
// source decoded one piece at a time come with the piece.
void take_fresh(Checker& ck, int stream, const unsigned char* bytes, int n)
{
    if (ck.reading.source == nullptr || ck.reading.stream != stream)
        ck.reading.source = &ck.reading.sources[stream];
    ck.reading.stream = stream;
    Source& s = *ck.reading.source;
    if (bytes == last_piece.raw && n == last_piece.bytes) {
        if (piece_is_ascii(last_piece))
            keep_piece(last_piece, &s.coding);   // nothing to tell: no place to make
        else
            check_piece(ck, last_piece, source_place(ck, s, s.line, s.column),
                        source_codeset(stream), &s.coding);
        take_char(ck, s, last_piece.ch);
        return;
    }
    for (int i = 0; i < n;) {
        unsigned char b = bytes[i];
        if (ck.reading.awaiting_line) {   // as take_char would begin the line
            line_starts_at(ck, s);
            ck.reading.awaiting_line = false;
        }
        if (b == '\n') {   // most runs end so: take_char's way for it, at once
            keep_raw(b, &s.coding);
            s.last_line = s.line;
            s.last_column = s.column;
            end_source_line(ck, s);
            i++;
            continue;
        }
        int k = ascii_stretch(bytes + i, n - i);
        if (k > 1) {
            take_stretch(s, bytes + i, k);
            i += k;
            continue;
        }
        if (b < 128 || s.coding.high_seen)
            keep_raw(b, &s.coding);   // nothing to tell: no place to make
        else
            check_plain_byte(b, source_place(ck, s, s.line, s.column), &s.coding);
        take_char(ck, s, fold_fresh_byte(b));
        i++;
    }
}

// The place of the index-th character of the line just read.
Place line_column(Checker& ck, int index)
{
    Place p;
    copy_line_column(ck, index, &p);
    return p;
}

void copy_line_column(Checker& ck, int index, Place* to)
{
    const Reading& r = ck.reading;
    if (!r.line_expanded && !r.line_has_frames) {
        copy_place(to, r.line_place);
        to->column = r.line_place.column + std::min(index, INT_MAX - r.line_place.column);
        return;
    }
    copy_place(to, r.line_expanded || !r.line_has_frames ? r.line_place : r.line_first_call);
}

// A line begins in the expansions being read. What it keeps of them is
// written only where it changes: most lines come from where the last one did.
void line_begins(Checker& ck)
{
    tell_limits(ck);
    pop_done(ck);
    Reading& r = ck.reading;
    r.line_has_frames = !r.frames.empty();
    if (r.line_has_frames)
        copy_place(&r.line_first_call, r.frames.front().call);
    else
        clear_place(&r.line_first_call);
    static const Chain none;
    const Chain& inner = r.frames.empty() ? none : r.frames.back().chain;
    if (r.line_chain != inner)
        r.line_chain = inner;
    if (r.begin_chain != inner)
        r.begin_chain = inner;
    r.ref_pending = false;
    r.reference_expanding = false;
    r.line_expanded = pushback_count > 0 && !r.frames.empty();
    r.awaiting_line = !r.line_expanded;
    if (r.line_expanded) {
        copy_place(&r.line_place, r.frames.front().call);
        clear_place(&r.line_via);
    }
}

// The columns of the reference read now that stands in the source, of a
// name of name_columns characters: both reference characters and the name,
// or the first and the name when the line ends it.
int reference_columns(Checker& ck, int name_columns)
{
    const Place& at = ck.reading.ref_place;
    std::string_view line = source_line_text(ck);
    size_t closing = static_cast<size_t>(at.column) + static_cast<size_t>(name_columns);
    bool closed = at.column >= 1 && at.line == fresh_place(ck).line && closing < line.size() &&
        static_cast<unsigned char>(line[closing]) == (params.ref_char.s[0] & 0xFF);
    bool ended = at.column >= 1 && at.line == fresh_place(ck).line && closing >= line.size();
    return name_columns + (ended && !closed ? 1 : 2);
}

// A reference character was read: its name follows.
void reference_begins(Checker& ck)
{
    ck.reading.ref_pending = true;
    ck.reading.ref_direct = pushback_count == 0;
    if (ck.reading.ref_direct)
        copy_fresh_place(ck, &ck.reading.ref_place);
    else
        ck.reading.ref_place = reading_place(ck);
}

namespace {

// The chain of an expansion of name inside the chain parent: one made lately
// when it is the same, so that the calls of a macro share one.
Chain chain_of(Checker& ck, const Chain& parent, bool macro, const char* name)
{
    for (const MadeChain& m : ck.reading.made)
        if (m.chain && m.parent == parent && m.chain->back().macro == macro &&
            m.chain->back().name == name)
            return m.chain;
    std::vector<Origin> chain = origins(parent);
    if (chain.size() >= CHAIN_MAX)
        chain.erase(chain.begin());
    chain.push_back({macro, name});
    MadeChain& kept = ck.reading.made[ck.reading.next_made++ % CHAINS_KEPT];
    kept = {parent, std::make_shared<const std::vector<Origin>>(std::move(chain))};
    return kept.chain;
}

}   // namespace

void expansion(Checker& ck, const char* name)
{
    pop_done(ck);
    bool macro = !ck.reading.ref_pending;
    ck.reading.reference_expanding = !macro;
    if (!macro) {
        ck.reading.ref_pending = false;
        bool is_string = std::strcmp(name, "#") != 0 && find_name(name, register_list) == NULLPOS &&
            find_name(name, string_list) != NULLPOS;
        if (!is_string)
            return;
    }
    // A call stands in the text of the expansions its line came from; a
    // reference in the text of those still being read.
    bool inside = macro ? ck.reading.line_expanded : pushback_count > 0;
    Chain parent = !inside ? nullptr : macro ? ck.reading.begin_chain : inner_chain(ck);
    const Frame& f = ck.reading.frames.push(pushback_count,
                                            macro ? ck.reading.line_place : ck.reading.ref_place,
                                            chain_of(ck, parent, macro, name));
    if (!ck.reading.line_has_frames)
        ck.reading.line_first_call = f.call;
    ck.reading.line_has_frames = true;
    ck.reading.line_chain = f.chain;
}

Place command_place(Checker& ck)
{
    Place p = ck.reading.line_place;
    p.column = 1;
    return p;
}

}   // namespace kc
