// The state of one checking run, split by the file that changes each part,
// and the calls between those files.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/limits.h"
#include "base/wrap.h"
#include "checker/check.h"
#include "checker/encoding.h"
#include "checker/message_rules.h"
#include "checker/scan.h"
#include "sandbox/memory.h"

struct NameInfo;

namespace kc {

// Most expansions that the notes of one diagnostic name (the innermost
// ones), and most notes of one diagnostic.
constexpr size_t CHAIN_MAX = 16;
// Most diagnostics of one check on one source line, and in one run; the
// rest are counted. The second keeps memory flat on any document.
constexpr int LINE_FINDINGS_MAX = 16;
constexpr int CHECK_FINDINGS_MAX = 1000;
// The characters of a source line that are kept to find a word in: what the
// line reader takes as one line, with room for the line end. Memory stays
// flat on a line of any length.
constexpr size_t TEXT_KEPT = 2 * LINE_SIZE;
// The widest carriage of the character printers: 13.6 inches at ten to the inch.
constexpr long CARRIAGE_COLUMNS = 136;
// Most control codes read and not yet printed: the pending line and the
// line being filled hold no more. More means their order was lost.
constexpr size_t CODES_WAITING_MAX = 2 * LINE_SIZE;

// The most characters of a reference name that a writer means; a name that
// runs on past them is told (and shown cut to them).
constexpr int REFERENCE_NAME_LONG = 32;

// The command words kept with the macro they call: the slots of the
// table, and the longest word kept (a longer one is looked up each time).
constexpr size_t CALL_SLOTS = 256;
constexpr size_t CALL_NAME_KEPT = 16;

// The widest gap of a justified line beyond the one blank between words
// that passes in silence.
constexpr int LOOSE_GAP = 4;

// The text of a source line as the formatter reads it, kept in place: its
// first TEXT_KEPT characters.
struct LineText {
    std::array<char, TEXT_KEPT> bytes;
    size_t size = 0;
    std::string_view view() const { return {bytes.data(), size}; }
    void add(char c)
    {
        if (size < TEXT_KEPT)
            bytes[size++] = c;
    }
    void add(const char* p, size_t n)
    {
        n = std::min(n, TEXT_KEPT - size);
        std::memcpy(bytes.data() + size, p, n);
        size += n;
    }
};

// A file being read: the name shown for it and where its next byte stands.
struct Source {
    std::string name;
    std::string diversion;   // the diversion it reads back, or empty
    int line = 1, column = 1;
    int last_line = 1, last_column = 1;   // place of the latest byte
    LineCoding coding;                    // what the encoding checks keep of this line
    // The line so far and the line that the latest newline ended, by turns.
    LineText lines[2];
    int now = 0;
    LineText& text() { return lines[now]; }
    const LineText& last_text() const { return lines[1 - now]; }
    long length = 0;   // the characters of the line so far
    bool last_newline = false;
    const std::string* overlay = nullptr;   // the editor's text read in its place
};

// An expansion named in a note: a macro or a string, and its name.
struct Origin {
    bool macro;
    std::string name;
};

// The expansions a text came through, outermost first; null for none. A
// chain is never changed once made, so that the frames, the line read and
// its codes share one instead of copying it at every line.
using Chain = std::shared_ptr<const std::vector<Origin>>;
// The expansions of a chain (none for null).
const std::vector<Origin>& origins(const Chain& chain);

// An expansion's chain as it was made from the chain it stands in.
struct MadeChain {
    Chain parent, chain;
};
// The chains made lately that an expansion takes again when it is the same
// (a macro called on many lines): so many are kept.
constexpr size_t CHAINS_KEPT = 8;

// A macro body or a string value being read from the push-back buffer.
struct Frame {
    int base;      // push-back entries below it
    Place call;    // where the outermost call stands
    Chain chain;   // the expansions it came through, itself last
};

// The frames of the expansions being read, the innermost last. A frame
// taken off keeps its place for the next one, so that a new frame copies
// no file's name that it holds already (places.cpp).
class FrameStack {
public:
    bool empty() const { return depth_ == 0; }
    const Frame& front() const { return all_.front(); }
    const Frame& back() const { return all_[depth_ - 1]; }
    void pop_back() { all_[--depth_].chain = nullptr; }
    const Frame& push(int base, const Place& call, Chain chain);

private:
    std::vector<Frame> all_;
    size_t depth_ = 0;
};

// The diagnostics of one check on one source line, or in the run.
struct Findings {
    int kept = 0;    // diagnostics kept
    int last = -1;   // the latest of them
    long more = 0;   // those not kept
    int note = -1;   // the note of the latest that counts them
};

struct Mode {
    bool on = false;
    Place since;
};

// A control code of a text line (a character that the printer reports as
// weird), from its line to the device line that prints it.
struct Code {
    int value = 0;
    Place place;   // line 0: not known
    Chain chain;   // the expansions it came through
    Place via;                   // the diversion file's line it was read back from
};

// The macro (.DM) or diversion (.DI) whose lines are being taken.
struct OpenDefinition {
    bool on = false;
    bool macro = true;
    std::string name;
    Place place;                   // its command
    int stream = -1;               // the stream its lines come from
    int last_line = 0;             // the line of the latest line it took
    long lines = 0;                // the lines it took
    size_t first_diagnostic = 0;   // the diagnostics made since it opened begin here
};

// The diagnostics and what tells a repeat or a finding past its limit (store.cpp).
struct Store {
    std::array<bool, CHECK_COUNT> disabled{};   // the checks not reported
    Outcome out;
    bool last_repeated = false;                  // the latest diagnostic was one met before
    std::unordered_map<std::string, int> seen;   // place, check and text: the diagnostic
    std::unordered_map<std::string, Findings> per_line;    // by file, line and check
    std::array<Findings, CHECK_COUNT + 1> per_check{};     // by Check, FORMATTER last
};

// Where what the run reads comes from: the sources, the expansions and the
// line being read (places.cpp).
struct Reading {
    std::map<int, Source> sources;   // by stream handle
    int stream = -1;                 // the stream of the latest byte
    Source* source = nullptr;        // its source
    FrameStack frames;
    std::array<MadeChain, CHAINS_KEPT> made;   // the chains made lately, by turns
    size_t next_made = 0;
    // The expansions of the line being read: those it began in and those
    // its references started, with the first one's call.
    bool line_has_frames = false;
    Place line_first_call;
    Chain line_chain, begin_chain;
    Place line_place, ref_place;
    Place line_via;            // the diversion file's line that line_place was read back from
    bool ref_direct = false;   // the reference stands in the source itself
    bool reference_expanding = false;   // the latest expansion is a reference's
    bool awaiting_line = false, line_expanded = false, ref_pending = false;
    Place last_line_place;   // the place of the latest line read
};

// The checks of text lines, modes, codes and titles (lines.cpp).
struct LineChecks {
    Mode underline, strike;
    LineMarks marks;   // of the text line being checked
    std::array<char, LINE_SIZE + 1 + LINE_PAD> padded{};   // its copy for the word scanner
    // The capital letters of .PC pairs used and not yet followed by their small letter.
    std::map<int, std::pair<Place, Chain>> codes_on;
    int level = 0;
    Place level_since;
    bool pool_told = false, pushback_told = false;
    bool in_title = false;   // a page title is being printed
    Place title_place;       // the command of the title being printed
    std::string title_text;
    std::map<int, std::pair<Place, std::string>> titles;   // by TitleKind: its command and line
    std::set<std::string> titles_told;   // the titles reported past their width
    bool input_done = false;   // the input has ended: what prints now is no text of its own
    std::map<int, Place> translations_used;   // where each defined translation was first used
    std::set<int> wide_told;                  // the translations told to print several columns
    std::deque<Code> codes;       // the control codes of the text lines read, not yet printed
    bool codes_lost = false;      // their order was lost: each is placed as it is reported
    std::vector<Code> printing;   // those the sweeps of the device line being printed meet
    size_t printing_told = 0;     // the messages of that line so far
};

// What the names tap told: definitions, files named (names.cpp).
struct Names {
    bool record = false;        // fill the outcome's names
    int open_definition = -1;   // the recorded macro or diversion being read, or -1
    OpenDefinition open_def;
    std::map<std::string, Place> macro_defs, string_defs;
    std::set<std::string> register_names;
    std::map<std::string, std::vector<Place>> diverted;   // where each diverted line came from
    std::string missing_name;   // the latest file that could not be opened, as written
    std::string refused;        // why kelvo-check refused to open it (", ..."), or empty
    std::string refusing;       // the reason of the open being refused now
    // The references told once each: a name resolved again at the same place
    // and in the same columns (an expansion that runs many times) is kept once.
    std::unordered_set<std::string> references_told;
};

// The formatter's messages as they come (messages.cpp).
struct Messages {
    int last_message = -1;     // the diagnostic made from the latest message
    bool joins_note = false;   // a message's second part goes to that diagnostic's last note
    std::unordered_map<const char*, const MessageRule*> rules;   // a message's row, by its format
};

// A command word that a call line names, with the body find_macro gives
// for it (NULLPOS for none) and the highest argument that body reads (-2
// until it is needed); a slot of the table of calls (calls.cpp).
struct CallSlot {
    std::array<char, CALL_NAME_KEPT> name{};
    size_t length = 0;   // 0: the slot is empty
    pos_t body = NULLPOS;
    int highest = -2;
};

// The command words met lately, each in the slot of its hash, kept while
// the macro list does not change (calls.cpp).
struct Calls {
    bool known = false;
    unsigned list_changes = 0;   // the list's count the slots hold for
    std::array<CallSlot, CALL_SLOTS> slots{};
};

// The files the run opens: diversions in memory, overlays, refusals (run.cpp).
struct Opening {
    sandbox::DiversionMemory memory;   // diversion files held in memory
    const std::map<std::string, std::string>* overlays = nullptr;
    std::string opening_diversion;
    const std::string* opening_overlay = nullptr;
};

// One checking run: every tap is handed it as the taps' context.
struct Checker {
    Store store;
    Reading reading;
    LineChecks lines;
    Names names;
    Calls calls;
    Messages messages;
    Opening opening;
    EncodingChecks encoding;
};

// store.cpp: a diagnostic with a note for each expansion of chain and one
// for the diversion file's line via (when its line is not 0); add takes via
// from the line read. Each returns its index, or -1 when the check is off.
int add_noted(Checker& ck, const Place& at, Check check, const std::string& message,
              const Chain& chain, const Place& via);
int add(Checker& ck, const Place& at, Check check, const std::string& message,
        const Chain& chain);
int add_plain(Checker& ck, const Place& at, Check check, const std::string& message);

// places.cpp
std::string outside(const std::string& s);
// The run's columns of a text in UTF-8 (a name as a message shows it): a
// character each.
int columns_of(const std::string& text);
Place current_place(Checker& ck);
// *to made from, its file's name written only when it differs (most
// places that follow each other stand in one file).
void copy_place(Place* to, const Place& from);
// *p made Place{}, its name's room kept.
void clear_place(Place* p);
Place read_back_from(Checker& ck, const Place& at);
Chain inner_chain(Checker& ck);
void pop_done(Checker& ck);
Place fresh_place(Checker& ck);
// fresh_place into *to, its file's name written only where it differs.
void copy_fresh_place(Checker& ck, Place* to);
Place reading_place(Checker& ck);
std::string_view source_line_text(Checker& ck);
Place line_column(Checker& ck, int index);
// line_column into *to, as copy_place writes it: no new copy of the file's
// name where it is the same.
void copy_line_column(Checker& ck, int index, Place* to);
Place command_place(Checker& ck);
void take_fresh(Checker& ck, int stream, const unsigned char* bytes, int n);
void line_begins(Checker& ck);
void reference_begins(Checker& ck);
int reference_columns(Checker& ck, int name_columns);
void expansion(Checker& ck, const char* name);

// lines.cpp
void tell_limits(Checker& ck);
void line_read(Checker& ck, const char* line);
void input_ends(Checker& ck);
void title_begins(Checker& ck, const char* kind);
void title_ends(Checker& ck);
void keep_title(Checker& ck, long kinds, const Place& at, const std::string& text);
void line_prints(Checker& ck, const char* text);

// calls.cpp: the checks of a command line; the macro or command nearest
// to an unknown command line (as its message shows it, in UTF-8), with the
// characters of its command word.
void check_command_line(Checker& ck, const char* line);
std::string nearest_command(Checker& ck, const std::string& line, int* length);

// names.cpp
void take_name(Checker& ck, const NameInfo& n);
void refuse_open(Checker& ck, const std::string& why);
int tell_unclosed(Checker& ck);
bool closing_follows(Checker& ck);
void show_outside(Outcome& o);

// messages.cpp
void take_message(Checker& ck, const char* fmt, const char* text);
void run_ends(Checker& ck, int status);

}   // namespace kc
