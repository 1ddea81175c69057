// The escp printer model: the text-mode command set of the common escape-code
// language of dot-matrix printers, read from the stream and from the code
// sequences alike, as the printer reads them.
#include <algorithm>

#include "viewer/charsets.h"
#include "viewer/model.h"

namespace kv {

namespace {

constexpr unsigned char ESC = 27;
constexpr size_t MAX_HTABS = 32;
constexpr size_t MAX_VTABS = 16;
// Vertical units of the printer's steps: 1/216, 1/360 and 1/72 inch.
constexpr int STEP_216 = V_UNITS_PER_INCH / 216;
constexpr int STEP_360 = V_UNITS_PER_INCH / 360;
constexpr int STEP_72 = V_UNITS_PER_INCH / 72;
// Horizontal units of 1/60 and 1/120 inch (absolute and relative moves).
constexpr int MOVE_60 = H_UNITS_PER_INCH / 60;
constexpr int MOVE_120 = H_UNITS_PER_INCH / 120;

// A bit-image density: horizontal dot distance and pins per column.
struct Density {
    int dx, pins;
};

Density density_of(int m)
{
    switch (m) {
    case 0: case 32: return {H_UNITS_PER_INCH / 60, m ? 24 : 8};
    case 1: case 2: case 33: return {H_UNITS_PER_INCH / 120, m == 33 ? 24 : 8};
    case 3: return {H_UNITS_PER_INCH / 240, 8};
    case 4: return {H_UNITS_PER_INCH / 80, 8};
    case 5: return {H_UNITS_PER_INCH / 72, 8};
    case 6: case 38: return {H_UNITS_PER_INCH / 90, m == 6 ? 8 : 24};
    case 7: return {H_UNITS_PER_INCH / 144, 8};
    case 39: return {H_UNITS_PER_INCH / 180, 24};
    case 40: return {H_UNITS_PER_INCH / 360, 24};
    default: return {0, 0};
    }
}

Density legacy_density(unsigned char c)
{
    switch (c) {
    case 'K': return {H_UNITS_PER_INCH / 60, 8};
    case 'L': case 'Y': return {H_UNITS_PER_INCH / 120, 8};
    default: return {H_UNITS_PER_INCH / 240, 8};
    }
}

size_t columns(const std::vector<unsigned char>& s, size_t at)
{
    return s[at] + 256u * s[at + 1];
}

// A list of stops ended by NUL, or by the last stop the list can hold.
size_t stop_list_length(const std::vector<unsigned char>& s, size_t most)
{
    for (size_t i = 2; i < s.size(); ++i) {
        if (s[i] == 0) return i + 1;
    }
    return s.size() >= 2u + most ? s.size() : 0;
}

// Total length of the escape sequence s (s[0] is ESC) as soon as it can be
// told: 0 while more bytes are needed, -1 for a command the model does not
// know (it is then the escape and the command byte).
long escape_length(const std::vector<unsigned char>& s)
{
    if (s.size() < 2) return 0;
    switch (s[1]) {
    case '@': case 'P': case 'M': case 'g': case 0x0F: case 'E': case 'F': case 'G':
    case 'H': case '4': case '5': case 'T': case '0': case '1': case '2':
        return 2;
    case 'W': case 'w': case '-': case 'S': case 'R': case 't': case '3': case 'A': case '!':
    case '+': case 'J': case 'j': case 'l': case 'Q':
        return 3;
    case 'C': return s.size() < 3 ? 0 : (s[2] == 0 ? 4 : 3);
    case '$': case '\\': return 4;
    case 'K': case 'L': case 'Y': case 'Z':
        return s.size() < 4 ? 0 : static_cast<long>(4 + columns(s, 2));
    case '*': {
        if (s.size() < 5) return 0;
        Density d = density_of(s[2]);
        return static_cast<long>(5 + columns(s, 3) * static_cast<size_t>(d.pins / 8));
    }
    case 'D': return static_cast<long>(stop_list_length(s, MAX_HTABS));
    case 'B': return static_cast<long>(stop_list_length(s, MAX_VTABS));
    default: return -1;
    }
}

bool switch_on(int n)
{
    return (n & 1) != 0;
}

// The width of a character at a pitch of 10, 12 or 15 to the inch, in units.
int pitch_width(int pitch)
{
    return pitch == 12 ? 60 : pitch == 15 ? 48 : 72;
}

}  // namespace

int Printer::char_width() const
{
    const Escp& e = escp_;
    int w = pitch_width(e.pitch);
    if (e.condensed && e.pitch != 15) w = e.pitch == 12 ? 36 : 42;
    return e.wide || e.wide_line ? 2 * w : w;
}

Style Printer::escp_style() const
{
    Style s;
    s.width = char_width();
    s.bold = escp_.emphasised || escp_.double_strike;
    s.italic = escp_.italic;
    s.underline = escp_.underline;
    s.tall = escp_.tall;
    s.script = escp_.script;
    return s;
}

void Printer::put_escp(unsigned char b)
{
    if (!escape_.empty()) {
        escape_byte(b);
        return;
    }
    escape_in_code_ = in_code_;
    escape_code_ = code_;
    if (b == ESC) {
        escape_.push_back(b);
    } else if (b < 32 || b == 127) {
        control_escp(b);
    } else {
        print_escp(b);
    }
}

void Printer::control_escp(unsigned char b)
{
    Escp& e = escp_;
    switch (b) {
    case 13: x_ = e.left; break;
    case 10: x_ = e.left; e.wide_line = false; feed(e.spacing); break;
    case 12: e.wide_line = false; form_feed(); break;
    case 8: x_ = std::max(e.left, x_ - char_width()); break;
    case 9: horizontal_tab(); break;
    case 11: e.wide_line = false; vertical_tab(); break;
    case 14: e.wide_line = true; break;
    case 20: e.wide_line = false; break;
    case 15: e.condensed = true; break;
    case 18: e.condensed = false; break;
    default: note_unknown({b});
    }
}

// A character (or blank) at the head in the current style; a character
// that would pass the right margin goes to the start of the next line.
void Printer::print_escp(unsigned char b)
{
    Style style = escp_style();
    if (x_ + style.width > escp_.right && x_ > escp_.left) control_escp(10);
    // The printer takes one byte a character from its table, whatever
    // charset the run sent its text in.
    if (b >= 128 && charset_.on() && !in_code_) text_from_table_ = true;
    char32_t ch;
    if (b >= 128 && !escp_.graphics_table) {
        ch = national(escp_.charset, static_cast<unsigned char>(b - 128));
        style.italic = true;
    } else {
        ch = b >= 128 ? cp437(b) : national(escp_.charset, b);
    }
    if (b != 32 || style.underline) strike(ch, style);
    x_ += style.width;
}

void Printer::escape_byte(unsigned char b)
{
    escape_.push_back(b);
    long length = escape_length(escape_);
    if (length == 0 || (length > 0 && escape_.size() < static_cast<size_t>(length))) return;
    if (length < 0) note_unknown(escape_);
    else run_escape();
    escape_.clear();
}

void Printer::run_escape()
{
    const std::vector<unsigned char>& s = escape_;
    unsigned char c = s[1];
    int n = s.size() > 2 ? s[2] : 0;
    if (run_escape_mode(c, n) || run_escape_motion(c, s) || run_escape_layout(c, s)) return;
    note_unknown(s);
}

// Pitches, faces and character sets.
bool Printer::run_escape_mode(unsigned char c, int n)
{
    Escp& e = escp_;
    switch (c) {
    case '@': e = Escp(); e.right = setup_.carriage; x_ = 0; return true;
    case 'P': e.pitch = 10; return true;
    case 'M': e.pitch = 12; return true;
    case 'g': e.pitch = 15; return true;
    case 0x0F: e.condensed = true; return true;
    case 'W': e.wide = switch_on(n); return true;
    case 'w': e.tall = switch_on(n); return true;
    case 'E': case 'F': e.emphasised = c == 'E'; return true;
    case 'G': case 'H': e.double_strike = c == 'G'; return true;
    case '4': case '5': e.italic = c == '4'; return true;
    case '-': e.underline = switch_on(n); return true;
    case 'S': e.script = switch_on(n) ? -1 : 1; return true;
    case 'T': e.script = 0; return true;
    case '!': master_select(n); return true;
    case 'R':
        if (n >= NATIONAL_SETS) return false;
        e.charset = n;
        return true;
    case 't':
        if (n != 0 && n != 1 && n != '0' && n != '1') return false;
        e.graphics_table = switch_on(n);
        return true;
    default: return false;
    }
}

// ESC ! n sets several modes at once: 12 to the inch (bit 0), condensed
// (2), emphasised (3), double strike (4), double width (5), italic (6) and
// underline (7); proportional spacing (1) is printed at the pitch.
void Printer::master_select(int n)
{
    Escp& e = escp_;
    e.pitch = n & 1 ? 12 : 10;
    e.condensed = (n & 4) != 0;
    e.emphasised = (n & 8) != 0;
    e.double_strike = (n & 16) != 0;
    e.wide = (n & 32) != 0;
    e.italic = (n & 64) != 0;
    e.underline = (n & 128) != 0;
}

// Line spacing, feeds, positions and bit images.
bool Printer::run_escape_motion(unsigned char c, const std::vector<unsigned char>& s)
{
    Escp& e = escp_;
    int n = s.size() > 2 ? s[2] : 0;
    switch (c) {
    case '0': e.spacing = V_UNITS_PER_INCH / 8; return true;
    case '1': e.spacing = 7 * STEP_72; return true;
    case '2': e.spacing = UNITS_PER_LINE; return true;
    case '3': e.spacing = n * STEP_216; return true;
    case 'A': e.spacing = n * STEP_72; return true;
    case '+': e.spacing = n * STEP_360; return true;
    case 'J': feed(n * STEP_216); return true;
    case 'j': y_ = std::max(0, y_ - n * STEP_216); return true;
    case '$': {
        int to = e.left + static_cast<int>(columns(s, 2)) * MOVE_60;
        if (to < e.right) x_ = to;
        return true;
    }
    case '\\': {
        int to = x_ + static_cast<int16_t>(columns(s, 2)) * MOVE_120;
        if (to >= e.left && to < e.right) x_ = to;
        return true;
    }
    case 'K': case 'L': case 'Y': case 'Z': {
        Density d = legacy_density(c);
        bit_image(d.dx, d.pins, 4);
        return true;
    }
    case '*': {
        Density d = density_of(n);
        if (d.pins == 0) return false;
        bit_image(d.dx, d.pins, 5);
        return true;
    }
    default: return false;
    }
}

// Form length, margins and tab stops.
bool Printer::run_escape_layout(unsigned char c, const std::vector<unsigned char>& s)
{
    Escp& e = escp_;
    int n = s.size() > 2 ? s[2] : 0;
    int pitch = pitch_width(e.pitch);
    switch (c) {
    case 'C': {
        int length = n ? n * e.spacing : s[3] * V_UNITS_PER_INCH;
        if (length <= 0) return false;
        e.form = length;
        feed(0);
        return true;
    }
    case 'l':
        if (n * pitch >= e.right) return false;
        e.left = n * pitch;
        x_ = std::max(x_, e.left);
        return true;
    case 'Q':
        if (n * pitch <= e.left) return false;
        e.right = std::min(n * pitch, setup_.carriage);
        return true;
    case 'D': set_tabs(e.htabs, e.htabs_set, 2, char_width()); return true;
    case 'B': set_tabs(e.vtabs, e.vtabs_set, 2, e.spacing); return true;
    default: return false;
    }
}

void Printer::set_tabs(std::vector<int>& stops, bool& set, size_t at, int unit)
{
    stops.clear();
    set = true;
    for (size_t i = at; i < escape_.size() && escape_[i] != 0; ++i) {
        int stop = escape_[i] * unit;
        if (!stops.empty() && stop <= stops.back()) break;
        stops.push_back(stop);
    }
}

// To the next stop right of the head, counted from the left margin: every
// eight characters until stops are set.
void Printer::horizontal_tab()
{
    const Escp& e = escp_;
    int at = x_ - e.left, to = -1;
    if (!e.htabs_set) {
        int step = 8 * char_width();
        to = (at / step + 1) * step;
    } else {
        for (int stop : e.htabs) {
            if (stop > at) {
                to = stop;
                break;
            }
        }
    }
    if (to >= 0 && e.left + to < e.right) x_ = e.left + to;
}

// To the next vertical stop below the head: a line feed while none are set,
// the next sheet when all are above.
void Printer::vertical_tab()
{
    const Escp& e = escp_;
    x_ = e.left;
    if (!e.vtabs_set || e.vtabs.empty()) {
        feed(e.spacing);
        return;
    }
    for (int stop : e.vtabs) {
        if (stop > y_ && stop < form_length()) {
            y_ = stop;
            return;
        }
    }
    form_feed();
}

// The columns of dots from escape_[at] on, each byte eight pins with the
// top pin in the high bit; the head moves on by the width of the image.
void Printer::bit_image(int dx, int pins, size_t at)
{
    int dy = pins == 8 ? STEP_72 : V_UNITS_PER_INCH / 180;
    size_t bytes = static_cast<size_t>(pins / 8);
    size_t count = (escape_.size() - at) / bytes;
    Sheet& sheet = inked_sheet();
    for (size_t c = 0; c < count; ++c) {
        int x = x_ + static_cast<int>(c) * dx;
        for (size_t k = 0; k < bytes; ++k) {
            unsigned char byte = escape_[at + c * bytes + k];
            int top = y_ + static_cast<int>(k) * 8 * dy;
            for (int bit = 0; bit < 8; ++bit) {
                if (byte & (0x80 >> bit)) sheet.dots.push_back(Dot{top + bit * dy, x, dx, dy});
            }
        }
    }
    x_ += static_cast<int>(count) * dx;
}

}  // namespace kv
