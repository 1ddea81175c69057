// The names of kelvo-view's tables (forms, printers, papers) against every
// place that lists them by hand: the bash and zsh completion, the manual
// page, the README and the words of the usage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>
#include <string>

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

// The words of the first match of pattern's group 1 in text, split at any
// of the characters of seps.
Names words_at(const std::string& text, const std::string& pattern, const char* seps)
{
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern))) return {"<" + pattern + " not found>"};
    Names set;
    std::string all = m[1];
    std::replace_if(all.begin(), all.end(), [&](char c) { return std::strchr(seps, c) != nullptr; }, ' ');
    std::istringstream in(all);
    for (std::string w; in >> w;) set.insert(w);
    return set;
}

// The names among candidates that stand in text as pattern shows them
// ("NAME" in it stands for the name).
template <typename Row>
Names found(const std::string& text, kv::Rows<Row> rows, const std::string& pattern)
{
    Names set;
    for (const Row& r : rows) {
        std::string p = std::regex_replace(pattern, std::regex("NAME"), r.name);
        if (std::regex_search(text, std::regex(p))) set.insert(r.name);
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
        EXPECT_EQ(words_at(bash, "\\n *--" + o + "\\) COMPREPLY=\\(\\$\\(compgen -W \"([^\"]*)\"", " "),
                  r.names);
        EXPECT_EQ(words_at(zsh, "'--" + o + "=\\[[^\\]]*\\]:[a-z ]*:\\(([^)]*)\\)'", " "), r.names);
    }
}

TEST(Lists, TheDocumentsDescribeEveryName)
{
    std::string man = source("docs/kelvo-view.1");
    std::string readme = source("README.md");
    Names printers = names(kv::printers()), papers = names(kv::papers()), forms = names(kv::forms());
    // The synopses.
    EXPECT_EQ(words_at(man, "\\\\-\\\\-printer\\n\\.BR ([a-z0-9 |]*) \\]", "| "), printers);
    EXPECT_EQ(words_at(man, "\\\\-\\\\-paper\\n\\.BR ([a-z0-9 |]*) \\]", "| "), papers);
    EXPECT_EQ(words_at(readme, "\\[--to ([a-z0-9|]*)\\]", "|"), forms);
    EXPECT_EQ(words_at(readme, "\\[--printer ([a-z0-9|]*)\\]", "|"), printers);
    EXPECT_EQ(words_at(readme, "\\[--paper ([a-z0-9|]*)\\]", "|"), papers);
    // An entry for each name.
    EXPECT_EQ(found(man, kv::forms(), "\\n\\.BR? NAME( |\\n)"), forms);
    EXPECT_EQ(found(man, kv::printers(), "\\n\\.B \\\\-\\\\-printer NAME\\n"), printers);
    EXPECT_EQ(found(man, kv::papers(), "\\n\\.BI \\\\-\\\\-paper \" size\"\\n(?:[^\\n]*\\n){0,8}\\.BR? NAME( |,|\\n)"), papers);
    EXPECT_EQ(found(readme, kv::forms(), "\\n\\| `--to NAME` \\|"), forms);
    EXPECT_EQ(found(readme, kv::printers(), "\\n\\| `--printer NAME` \\|"), printers);
    EXPECT_EQ(found(readme, kv::papers(), "\\n\\| `--paper SIZE` \\|[^\\n]*`NAME`"), papers);
}

// The words of the usage on each printer model and paper.
TEST(Lists, TheUsageNamesEveryPrinterAndPaper)
{
    const std::string& usage = kv::usage_text();
    auto paragraph = [&](const char* option) {
        size_t at = usage.find(std::string("\n  ") + option + " ");
        return usage.substr(at, usage.find("\n  -", at + 1) - at);
    };
    EXPECT_EQ(found(paragraph("--printer"), kv::printers(), "[ (]NAME[ )]"), names(kv::printers()));
    EXPECT_EQ(found(paragraph("--paper"), kv::papers(), " NAME[ ,]"), names(kv::papers()));
}

}  // namespace
