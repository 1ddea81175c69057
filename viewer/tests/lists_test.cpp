// The names of kelvo-view's tables (forms, printers, papers) against every
// place that lists them by hand: the bash and zsh completion, the manual
// page, the README and the words of the usage.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/forms.h"
#include "viewer/options.h"
#include "viewer/tests/cli.h"

namespace {

using Names = std::set<std::string>;

template <typename Row>
Names names(kv::Rows<Row> rows)
{
    Names set;
    for (const Row& r : rows) set.insert(r.name);
    return set;
}

std::string source(const char* path)
{
    return kvtest::read_file(std::string(KELVO_SOURCE_DIR) + "/" + path);
}

// What follows the marks, found one after the other in text, up to end;
// "<not found>" when one of them is missing.
std::string after(const std::string& text, const std::vector<std::string>& marks,
                  const std::string& end)
{
    size_t at = 0;
    for (const std::string& m : marks) {
        at = text.find(m, at);
        if (at == std::string::npos) return "<not found: " + m + ">";
        at += m.size();
    }
    return text.substr(at, text.find(end, at) - at);
}

// The words of list, split at the characters of seps.
Names words(std::string list, const char* seps)
{
    for (char& c : list) {
        if (std::string(seps).find(c) != std::string::npos) c = ' ';
    }
    Names set;
    std::istringstream in(list);
    for (std::string w; in >> w;) set.insert(w);
    return set;
}

// The names of rows that stand in text between one of the befores and one
// of the afters.
template <typename Row>
Names found(const std::string& text, kv::Rows<Row> rows, const std::vector<std::string>& befores,
            const std::vector<std::string>& afters)
{
    Names set;
    for (const Row& r : rows) {
        for (const std::string& b : befores) {
            for (const std::string& a : afters) {
                if (text.find(b + r.name + a) != std::string::npos) set.insert(r.name);
            }
        }
    }
    return set;
}

TEST(Lists, CompletionOffersTheNamesOfTheTables)
{
    std::string bash = source("editors/completion/kelvo.bash");
    std::string zsh = source("editors/completion/_kelvo");
    struct Row {
        const char* option;
        Names names;
    };
    for (const Row& r : {Row{"to", names(kv::forms())}, Row{"printer", names(kv::printers())},
                         Row{"paper", names(kv::papers())}}) {
        SCOPED_TRACE(r.option);
        std::string o = r.option;
        EXPECT_EQ(words(after(bash, {"\n    --" + o + ") COMPREPLY=($(compgen -W \""}, "\""), " "),
                  r.names);
        EXPECT_EQ(words(after(zsh, {"'--" + o + "=[", "]:", ":("}, ")"), " "), r.names);
    }
}

TEST(Lists, TheDocumentsDescribeEveryName)
{
    std::string man = source("docs/kelvo-view.1");
    std::string readme = source("README.md");
    Names printers = names(kv::printers()), papers = names(kv::papers()),
          forms = names(kv::forms());
    // The synopses.
    EXPECT_EQ(words(after(man, {"\\-\\-printer\n.BR "}, " ]"), "| "), printers);
    EXPECT_EQ(words(after(man, {"\\-\\-paper\n.BR "}, " ]"), "| "), papers);
    EXPECT_EQ(words(after(readme, {"[--to "}, "]"), "|"), forms);
    EXPECT_EQ(words(after(readme, {"[--printer "}, "]"), "|"), printers);
    EXPECT_EQ(words(after(readme, {"[--paper "}, "]"), "|"), papers);
    // An entry for each name.
    std::string to_item = after(man, {"\n.BI \\-\\-to \" form\""}, "\n.TP");
    std::string paper_item = after(man, {"\n.BI \\-\\-paper \" size\""}, "\n.TP");
    EXPECT_EQ(found(to_item, kv::forms(), {"\n.B ", "\n.BR "}, {"\n", " "}), forms);
    EXPECT_EQ(found(man, kv::printers(), {"\n.B \\-\\-printer "}, {"\n"}), printers);
    EXPECT_EQ(found(paper_item, kv::papers(), {"\n.B ", "\n.BR "}, {"\n", " "}), papers);
    EXPECT_EQ(found(readme, kv::forms(), {"\n| `--to "}, {"` |"}), forms);
    EXPECT_EQ(found(readme, kv::printers(), {"\n| `--printer "}, {"` |"}), printers);
    EXPECT_EQ(found(after(readme, {"\n| `--paper SIZE` |"}, "\n"), kv::papers(), {"`"}, {"`"}),
              papers);
}

// The words of the usage on each printer model and paper.
TEST(Lists, TheUsageNamesEveryPrinterAndPaper)
{
    const std::string& usage = kv::usage_text();
    EXPECT_EQ(found(after(usage, {"\n  --printer MODEL"}, "\n  -"), kv::printers(), {" ", "("},
                    {" ", ")"}),
              names(kv::printers()));
    EXPECT_EQ(found(after(usage, {"\n  --paper SIZE"}, "\n  -"), kv::papers(), {" "}, {" ", ","}),
              names(kv::papers()));
}

}  // namespace
