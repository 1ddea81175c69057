// One preview: the formatter's run into the printer model, each finished
// sheet handed straight to the renderer, and the output put in its place.
#include "viewer/preview.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include <unistd.h>

#include "viewer/hooks.h"

namespace kv {

namespace {

// What the sheets were, as they passed.
struct Tally {
    std::vector<int> pages;   // the page number of each sheet (0: none)
    int wide = 0;             // sheets whose print is wider than the paper
    std::string first_wide;
};

// Where the preview goes: standard output (or the descriptor given), the
// pager, one file beside its name, or a picture for each sheet.
class Destination {
public:
    Destination(const Options& o, int to)
        : o_(o), to_(to), out_(to >= 0 ? to : 1, "standard output")
    {
    }
    ~Destination()
    {
        if (pager_) pclose(pager_);
    }
    std::string open();
    ByteSink& sink() { return o_.to_stdout() ? static_cast<ByteSink&>(out_) : file_.sink(); }
    ByteSink* picture(int index) { return pictures_.page(index); }
    // Every later write fails: the output would replace a file the run reads.
    void refuse(const std::string& why);
    bool refused() const { return !refusal_.empty(); }
    // The file names the preview writes, by the tally of its sheets.
    std::vector<std::string> names(const Tally& tally) const;
    // An empty string, or what went wrong; nothing is written after it.
    std::string problem() const;
    std::string commit(const Tally& tally);
    void discard();

private:
    bool use_pager() const;
    const Options& o_;
    int to_;
    FdSink out_;
    BesideFile file_;
    PageFiles pictures_;
    FILE* pager_ = nullptr;
    std::string refusal_;
};

// The terminal pages through the pager ($PAGER, else less -R) when no form
// was asked for and standard output is a terminal.
bool Destination::use_pager() const
{
    return !o_.form_given && o_.out.empty() && to_ < 0 && isatty(STDOUT_FILENO);
}

std::string Destination::open()
{
    if (o_.form == Form::Png) return pictures_.open(o_.out);
    if (!o_.to_stdout()) return file_.open(o_.out);
    if (use_pager()) {
        const char* pager = std::getenv("PAGER");
        std::fflush(stdout);
        pager_ = popen(pager && *pager ? pager : "less -R", "w");
        if (pager_) out_ = FdSink(fileno(pager_), "the pager");
    }
    return "";
}

void Destination::refuse(const std::string& why)
{
    if (refusal_.empty()) refusal_ = why;
    if (!o_.to_stdout() && o_.form != Form::Png) file_.sink().refuse(why);
}

std::vector<std::string> Destination::names(const Tally& tally) const
{
    if (o_.form != Form::Png)
        return o_.to_stdout() ? std::vector<std::string>() : std::vector<std::string>{o_.out};
    std::set<int> distinct(tally.pages.begin(), tally.pages.end());
    bool by_page = o_.page_range && distinct.size() == tally.pages.size() && !distinct.count(0);
    std::vector<std::string> names;
    for (size_t i = 0; i < tally.pages.size(); ++i)
        names.push_back(png_name(o_.out, by_page ? tally.pages[i] : static_cast<int>(i) + 1,
                                 tally.pages.size() == 1));
    return names;
}

std::string Destination::problem() const
{
    if (!refusal_.empty()) return refusal_;
    if (o_.form == Form::Png) return pictures_.problem();
    return o_.to_stdout() ? out_.problem() : "";
}

std::string Destination::commit(const Tally& tally)
{
    if (o_.form == Form::Png) return pictures_.commit(names(tally));
    if (!o_.to_stdout()) return file_.commit();
    out_.flush();
    return out_.problem();
}

void Destination::discard()
{
    file_.discard();
    pictures_.discard();
}

std::unique_ptr<SheetRenderer> renderer_for(const Options& o, Destination& d)
{
    const FormInfo& form = form_info(o.form);
    RenderTo to{nullptr, nullptr, o.paper, o.dpi};
    if (form.file_per_sheet) to.pages = [&d](const Sheet&, int index) { return d.picture(index); };
    else to.sink = &d.sink();
    return form.make(to);
}

// "output file <doc.txt> is the source <doc.txt>; nothing written"
std::string source_refusal(const std::string& name, const ReadFile& source)
{
    return "output file <" + name + "> is the source <" + source.path + ">; nothing written";
}

// The first of the preview's files that the run read, refused.
bool refuse_sources(Destination& d, const Tally& tally, const std::vector<ReadFile>& read)
{
    for (const std::string& name : d.names(tally)) {
        if (const ReadFile* source = source_at(name, read)) {
            d.refuse(source_refusal(name, *source));
            return true;
        }
    }
    return false;
}

// The first of the preview's files that a name the run looked for and did
// not find would find next time (case ignored), refused.
void refuse_later_sources(Destination& d, const Tally& tally,
                          const std::vector<std::string>& missing)
{
    for (const std::string& name : d.names(tally)) {
        if (const std::string* source = later_source_at(name, missing)) {
            d.refuse("output file <" + name + "> is where the run looks for the source <" +
                     *source + ">; nothing written");
            return;
        }
    }
}

void count_sheet(const Options& o, const Sheet& sheet, Tally* tally)
{
    tally->pages.push_back(sheet.page);
    if (!wider_than_paper(sheet, o.paper)) return;
    if (tally->wide++ == 0)
        tally->first_wide = sheet_label(sheet, static_cast<int>(tally->pages.size()));
}

void tell_wide(const Options& o, const Tally& tally)
{
    if (tally.wide == 0) return;
    if (tally.wide == 1)
        std::fprintf(stderr,
                     "kelvo-view: the print of %s is wider than %s paper; its sheet is "
                     "widened to fit it\n",
                     tally.first_wide.c_str(), paper_info(o.paper.kind).name);
    else
        std::fprintf(stderr,
                     "kelvo-view: the print of %d sheets (the first: %s) is wider than %s "
                     "paper; their sheets are widened to fit it\n",
                     tally.wide, tally.first_wide.c_str(), paper_info(o.paper.kind).name);
}

// " to report.pdf", " to p-1.png ... p-3.png", or nothing for standard output.
std::string where(const std::vector<std::string>& names)
{
    if (names.empty()) return "";
    return " to " + names.front() + (names.size() > 1 ? " ... " + names.back() : "");
}

int fail(Destination& d, const std::string& problem)
{
    d.discard();
    std::fprintf(stderr, "kelvo-view: %s\n", problem.c_str());
    return 1;
}

// After the run: the output put in place, or the reason why not.
int conclude(const Options& o, Destination& d, SheetRenderer& r, const Tally& tally,
             PreviewResult& run, bool keep_on_fatal)
{
    std::string drawn = r.finish();
    refuse_sources(d, tally, run.read);
    if (!d.problem().empty()) return fail(d, d.problem());
    if (!drawn.empty()) return fail(d, drawn);
    if (run.fatal && keep_on_fatal) {
        d.discard();
        std::fputs("kelvo-view: the run ended in an error; the last preview stays\n", stderr);
        return run.status;
    }
    if (tally.pages.empty()) {
        d.discard();
        std::fputs("kelvo-view: nothing was printed; nothing written\n", stderr);
        return run.status;
    }
    std::string problem = d.commit(tally);
    if (!problem.empty()) return fail(d, problem);
    run.written = true;
    tell_wide(o, tally);
    size_t n = tally.pages.size();
    if (!o.quiet)
        std::fprintf(stderr, "kelvo-view: %zu %s%s\n", n, n == 1 ? "page" : "pages",
                     where(d.names(tally)).c_str());
    return run.status;
}

}  // namespace

PreviewResult preview(const Options& o, bool keep_on_fatal, int to, bool sign_on)
{
    PreviewResult result;
    Destination d(o, to);
    std::vector<ReadFile> named = named_sources(o.args);
    bool one_file = !o.to_stdout() && o.form != Form::Png;
    const ReadFile* source = one_file ? source_at(o.out, named) : nullptr;
    std::string problem = source ? source_refusal(o.out, *source) : d.open();
    if (!problem.empty()) {
        result.status = fail(d, problem);
        return result;
    }
    std::unique_ptr<SheetRenderer> renderer = renderer_for(o, d);
    Tally tally;
    Printer printer(o.setup);
    printer.set_sheet_sink([&](const Sheet& sheet) {
        count_sheet(o, sheet, &tally);
        if (!d.refused()) renderer->sheet(sheet, static_cast<int>(tally.pages.size()));
    });
    std::vector<std::string> args{"kelvo-view"};
    args.insert(args.end(), o.passed_on.begin(), o.passed_on.end());
    args.insert(args.end(), o.args.begin(), o.args.end());
    RunResult run = run_formatter(printer, args, [&](const ReadFile& file) {
        if (one_file && source_at(o.out, {file}))
            d.refuse(source_refusal(o.out, file));
    }, sign_on);
    std::fputs(run.charset_note.c_str(), stderr);
    std::fputs(printer.summary().c_str(), stderr);
    result.fatal = run.fatal;
    result.read = run.read;
    result.missing = run.missing;
    for (const ReadFile& file : named) {
        if (!source_at(file.path, result.read)) result.read.push_back(file);
    }
    result.status = run.status;
    refuse_later_sources(d, tally, run.missing);
    result.status = conclude(o, d, *renderer, tally, result, keep_on_fatal);
    return result;
}

}  // namespace kv
