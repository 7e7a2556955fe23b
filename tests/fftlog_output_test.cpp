// What fftlog writes: the CSV rows, the table and the SVG chart.
#include "fftlog/chart/charts.hpp"
#include "fftlog/figures.hpp"
#include "fftlog/read/reader.hpp"
#include "fftlog/runset.hpp"
#include "fftlog/select.hpp"
#include "fftlog/text/textutil.hpp"
#include "fftlog/write/formats.hpp"
#include "fftlog/write/texts.hpp"
#include "fftlog_fixture.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace fftlog_test;

// ------------------------------------------------------------------ outputs

std::vector<std::string> csvFields(const std::string& line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

TEST(FftlogCsv, OneRowPerRunSizePrecisionAndPass)
{
    const std::string odd = "model name\t: Foo, \"Bar\" CPU\n";
    const std::string text = runText(0) + withCpuinfo(1, odd, "Linux\n");
    const std::vector<std::string> rows =
        lines(fftlog::written("csv", fftlog::runSetOf(fftlog::parseLog(text))));
    ASSERT_EQ(rows.size(), 1u + 2 * logformat::passesPerRun);
    EXPECT_EQ(rows[0], "run,date,program,version,cpu,size_k,precision,pass,ms,mflops,file,machine,"
                       "kernel,conditions");
    for (std::size_t i = 1; i < rows.size(); ++i)
        ASSERT_EQ(csvFields(rows[i]).size(), 14u) << rows[i];

    // Rows go by size, then precision, then pass: run 2, 64K, DP, pass 2.
    const sample::Run want = sample::makeRun(1);
    constexpr int row64K = 6;
    const std::vector<std::string> f = csvFields(
        rows[1 + logformat::passesPerRun + row64K * logformat::columns + logformat::passes + 1]);
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.3f", want.ms[row64K][logformat::passes + 1]);
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f", 5.0 * 65536 * 16 / (std::atof(ms) * 1000));
    std::vector<std::string> expected = {
        "2",  "2026-12-21 00:01:14", "blockbench", "3c.0", "Foo, \"Bar\" CPU", "64", "DP", "2", ms,
        rate, "FFT-tests.txt",       "m2",         "Linux"};
    expected.push_back(""); // no condition lines
    EXPECT_EQ(f, expected);
    // The first row of the first run.
    std::snprintf(ms, sizeof ms, "%.3f", sample::makeRun(0).ms[0][0]);
    EXPECT_EQ(csvFields(rows[1])[8], ms);
    EXPECT_EQ(csvFields(rows[1])[4], "AMD EPYC 9454P 48-Core Processor");
}

// --wide: every column, as wide as its cells.
TEST(FftlogTable, OneLinePerRunWithBestTimesAndVerdict)
{
    sample::Run bad = sample::makeRun(1);
    bad.checkSP = checkLine("SP", 0, 1, 1e-6);
    const std::string text = runText(0) + sample::logText(bad);
    const std::vector<std::string> table =
        lines(fftlog::written("table", fftlog::runSetOf(fftlog::parseLog(text)), nullptr, true));
    // two heading lines, two runs, the note on BAD, the machine
    ASSERT_EQ(table.size(), 2u + 2 + 1 + 1);
    std::stringstream first(table[2]);
    std::vector<std::string> words;
    for (std::string w; first >> w;)
        words.push_back(w);
    // run, date (2 words), program, machine, CPU (5 words), 6 times, 2 MFLOPS,
    // spread, verdict
    ASSERT_EQ(words.size(), 20u) << table[2];
    EXPECT_EQ(words[0], "1");
    EXPECT_EQ(words[1] + " " + words[2], "2026-12-21 00:00:14");
    EXPECT_EQ(words[3], "basebench");
    const sample::Run want = sample::makeRun(0);
    const int rows[] = {0, 6, logformat::lastRow}; // 1K, 64K and the largest size
    for (int i = 0; i < 3; ++i)
        for (int p = 0; p < 2; ++p) {
            double best = 1e300;
            for (int k = 0; k < 3; ++k)
                best = std::min(best, std::round(want.ms[rows[i]][3 * p + k] * 1000) / 1000);
            char cell[32];
            std::snprintf(cell, sizeof cell, "%.3f", best);
            EXPECT_EQ(words[static_cast<std::size_t>(10 + 2 * i + p)], cell);
        }
    EXPECT_EQ(words[4], "m1");
    EXPECT_EQ(words[19], "ok");
    EXPECT_NE(table[3].find("BAD: SP square, SP noise"), std::string::npos) << table[3];
    EXPECT_EQ(table[4].rfind("BAD:", 0), 0u);
}

// By default the table fits a terminal of 100 columns, slow boards, long
// CPU names, several logs and BAD runs included: the problems and the
// notes go under it, wrapped; the CPU with its machine.
TEST(FftlogTable, FitsATerminalOfOneHundredColumns)
{
    sample::Run bad = sample::makeRun(3); // the Cortex-A7, ten times slower
    bad.checkSP = checkLine("SP", 0, 1, 1e-6);
    for (double& ms : bad.ms[logformat::lastRow])
        ms *= 12; // past 10 s at 1024K
    sample::Run noisy = sample::makeRun(0);
    noisy.ms[logformat::lastRow][0] *= 2;
    const std::string text = runText(0) + sample::logText(bad) + sample::logText(noisy);
    fftlog::RunSet set;
    fftlog::addLog(set, fftlog::parseLog(text), "a-rather-long-folder-name/FFT-tests.txt");
    fftlog::addLog(set, fftlog::parseLog(runText(1)), "b.txt");
    const std::vector<std::string> table = lines(fftlog::written("table", set));
    // headings, four runs, the problems of run 2, the notes on BAD and noise
    ASSERT_GE(table.size(), 2u + 4 + 1 + 2);
    for (std::size_t i = 0; i + set.machines.size() < table.size(); ++i)
        EXPECT_LE(fftlog::textWidth(table[i]), 100u) << table[i];
    EXPECT_EQ(table[1].substr(0, 20), "run  program     mac");
    EXPECT_NE(table[3].find(" BAD"), std::string::npos) << table[3];
    EXPECT_EQ(table[6], "run 2: BAD: SP square, SP noise");
    EXPECT_NE(table.back().find("Cortex-A7"), std::string::npos);
    // --wide: today's table, with the start, the CPU and file:line.
    const std::vector<std::string> wide = lines(fftlog::written("table", set, nullptr, true));
    EXPECT_EQ(wide[1].substr(0, 27), "run  start                p");
    EXPECT_NE(wide[1].find("file:line"), std::string::npos);
    EXPECT_NE(wide[3].find("BAD: SP square, SP noise"), std::string::npos) << wide[3];

    // Machines named by long folders: the machine column is cut to fit, each
    // name cut apart from the others, and whole in the machine lines.
    const std::string board = "raspberry-pi-2-model-b-board-"; // and a letter: 30 characters
    const std::vector<std::string> names = {board + "a", board + "b", std::string(250, 'f'), "pi"};
    std::vector<std::string> files;
    for (const std::string& name : names)
        files.push_back("logs/" + name + "/FFT-tests.txt");
    fftlog::RunSet folders;
    fftlog::nameByFolder(folders, files);
    for (const std::string& file : files)
        fftlog::addLog(folders, fftlog::parseLog(text), file);
    const std::vector<std::string> cut = lines(fftlog::written("table", folders));
    ASSERT_GE(cut.size(), 2u + 3 * names.size() + names.size());
    for (std::size_t i = 0; i + names.size() < cut.size(); ++i)
        EXPECT_LE(fftlog::textWidth(cut[i]), 100u) << cut[i];
    std::set<std::string> cells;
    for (std::size_t i = 2; i < 2 + 3 * names.size(); ++i) {
        std::stringstream row(cut[i]);
        std::string number, program, machine;
        row >> number >> program >> machine;
        cells.insert(machine);
    }
    EXPECT_EQ(cells.size(), names.size());
    EXPECT_EQ(cells.count("pi"), 1u);
    for (std::size_t m = 0; m < names.size(); ++m)
        EXPECT_EQ(cut[cut.size() - names.size() + m].rfind(names[m] + ": ", 0), 0u);
}

// The column groups of the wide run table: the times and the rates each under a
// title centred in a rule over exactly their columns, and set off from their
// neighbours by three blanks where columns within a group have two.  The
// headings named here are as wide as their columns, so the blanks between
// them are the gaps themselves.
TEST(FftlogTable, GroupsTitledAndSetOff)
{
    const std::vector<std::string> table = lines(
        fftlog::written("table", fftlog::runSetOf(fftlog::parseLog(runText(0))), nullptr, true));
    ASSERT_GE(table.size(), 2u);
    const std::string& titles = table[0];
    const std::string& head = table[1];
    const std::string last = "1024K";
    const std::size_t firstTime = head.find("1K SP");
    const std::size_t lastTime = head.find(last + " DP");
    const std::size_t firstRate = head.find(last + " SP", lastTime);
    const std::size_t lastRate = head.find(last + " DP", firstRate);
    const std::size_t spread = head.find("spread");
    ASSERT_NE(lastRate, std::string::npos) << head;
    const struct {
        std::size_t leftEnd;
        std::size_t rightStart;
        std::size_t gap;
    } gaps[] = {
        {firstTime + 5, head.find("1K DP"), 2}, // within the times
        {lastTime + 8, firstRate, 3},           // times | rates
        {firstRate + 8, lastRate, 2},           // within the rates
        {lastRate + 8, spread, 3},              // rates | spread
    };
    for (const auto& g : gaps)
        EXPECT_EQ(g.rightStart - g.leftEnd, g.gap) << head;
    // Each rule spans its group's columns exactly.
    const std::string trace = titles + "\n" + head;
    EXPECT_EQ(titles.find('-'), firstTime) << trace;
    EXPECT_EQ(titles.substr(lastTime + 7, 2), "- ") << trace;
    EXPECT_EQ(titles.find('-', lastTime + 8), firstRate) << trace;
    EXPECT_EQ(titles.size(), lastRate + 8) << trace;
    EXPECT_NE(titles.find(" best of 3 passes, ms "), std::string::npos) << trace;
    EXPECT_NE(titles.find(" MFLOPS "), std::string::npos) << trace;
}

// Markdown: pipe tables that a forum, an issue or a wiki shows as tables;
// a '|' in a cell is escaped.
TEST(FftlogMarkdown, RunTableAndComparisonAsPipeTables)
{
    const std::string text = runText(0) + withCpuinfo(1, "model name\t: Foo | Bar\n", "Linux\n");
    const fftlog::RunSet set = fftlog::runSetOf(fftlog::parseLog(text));
    EXPECT_EQ(
        fftlog::written("markdown", set),
        "| run | start | program | machine | cpu | 1K SP ms | 1K DP ms | 64K SP ms | 64K DP ms "
        "| 1024K SP ms | 1024K DP ms | 1024K SP MFLOPS | 1024K DP MFLOPS | spread | checks |\n"
        "| ---: | :--- | :--- | :--- | :--- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | "
        "---: | :--- | :--- |\n"
        "| 1 | 2026-12-21 00:00:14 | basebench | m1 | AMD EPYC 9454P 48-Core Processor | 0.017 "
        "| 0.020 | 2.968 | 3.509 | 74.868 | 89.434 | 1400.6 | 1172.5 | 4.5% | ok |\n"
        "| 2 | 2026-12-21 00:01:14 | blockbench | m2 | Foo \\| Bar | 0.008 | 0.010 | 0.863 | "
        "1.017 | 17.259 | 20.234 | 6075.5 | 5182.2 | 4.2% | ok |\n"
        "\n"
        "- m1: AMD EPYC 9454P 48-Core Processor | Linux version 6.1.0-0 (builder@<!-- -->host) "
        "(gcc "
        "12.2.0) #1 SMP PREEMPT\n"
        "- m2: Foo | Bar | Linux\n");

    fftlog::Selector a;
    fftlog::Selector b;
    std::string error;
    ASSERT_TRUE(fftlog::parseSelector("1", a, error) && fftlog::parseSelector("2", b, error));
    const fftlog::Comparison cmp = fftlog::compare(set, a, b);
    const std::vector<std::string> compared = lines(fftlog::written("markdown", set, &cmp));
    const std::vector<std::string> head = {
        "- A: 1: 1 run (1), basebench on m1",
        "- B: 2: 1 run (2), blockbench on m2",
        "",
        "Median time of each side over all passes of its runs; B/A below 1: B is faster.",
        "",
        "Mann-Whitney U test over the passes, two-sided, alpha = 0.01.",
        "",
        "| size | prec | passes A | passes B | median A ms | median B ms | B/A | p | finding |",
        "| ---: | :--- | ---: | ---: | ---: | ---: | ---: | ---: | :--- |",
        "| 1K | SP | 3 | 3 | 0.017 | 0.009 | 0.529 | 0.1 | too few passes |"};
    const std::size_t rows = logformat::sizeCount * logformat::precisions;
    ASSERT_EQ(compared.size(), head.size() - 1 + rows + 4);
    EXPECT_EQ(std::vector<std::string>(compared.begin(), compared.begin() + 10), head);
    for (std::size_t i = head.size() - 1; i < head.size() - 1 + rows; ++i)
        EXPECT_EQ(std::count(compared[i].begin(), compared[i].end(), '|'), 10) << compared[i];
    const std::size_t tail = head.size() - 1 + rows;
    EXPECT_EQ(compared[tail], "");
    EXPECT_EQ(compared[tail + 1].rfind("Geometric mean of B/A over the sizes: SP 0.", 0), 0u);
    EXPECT_EQ(compared[tail + 2], "");
    EXPECT_EQ(compared[tail + 3].rfind("Note: at every size and precision, with 3 passes of A "
                                       "and 3 of B, the smallest p",
                                       0),
              0u);
}

// The text that HTML shows for `html` without its tags: entities decoded.
std::string decodedHtml(const std::string& html)
{
    std::string out;
    for (std::size_t i = 0; i < html.size(); ++i) {
        bool decoded = false;
        for (const auto& [entity, c] : std::vector<std::pair<std::string, char>>{
                 {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}})
            if (html.compare(i, entity.size(), entity) == 0) {
                out += c;
                i += entity.size() - 1;
                decoded = true;
                break;
            }
        if (!decoded)
            out += html[i];
    }
    return out;
}

// The first emoji shortcode in `text` that GitHub would look up (":smile:",
// ":+1:", ":100:"); "" where there is none.  A name of one or two digits
// alone (the "45" of "20:45:00") names no emoji.
std::string shortcodeIn(const std::string& text)
{
    const auto nameCharacter = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '+' || c == '-';
    };
    for (std::size_t open = text.find(':'); open != std::string::npos;
         open = text.find(':', open + 1)) {
        std::size_t end = open + 1;
        while (end < text.size() && nameCharacter(text[end]))
            ++end;
        const std::string name = text.substr(open + 1, end - open - 1);
        const bool digits = name.find_first_not_of("0123456789") == std::string::npos;
        if (end < text.size() && text[end] == ':' && !name.empty() && !(digits && name.size() <= 2))
            return text.substr(open, end + 1 - open);
    }
    return "";
}

// A document of Markdown that fftlog wrote, with the texts from outside
// that it holds and the items of its lists.
struct MarkdownCase {
    std::string what;
    std::string markdown;
    std::vector<std::string> texts; // each shown as it is
    std::vector<std::string> items; // the list items, in order
};

// The run table and the comparison of A and B, each a document.
void addRunsAndComparison(std::vector<MarkdownCase>& cases, const fftlog::RunSet& set,
                          const std::string& selectorA, const std::string& selectorB,
                          const std::vector<std::string>& texts)
{
    fftlog::Selector a;
    fftlog::Selector b;
    std::string error;
    ASSERT_TRUE(fftlog::parseSelector(selectorA, a, error) &&
                fftlog::parseSelector(selectorB, b, error))
        << error;
    const fftlog::Comparison cmp = fftlog::compare(set, a, b);
    cases.push_back({"runs", fftlog::written("markdown", set), texts, fftlog::machineLines(set)});
    cases.push_back({"comparison",
                     fftlog::written("markdown", set, &cmp),
                     {},
                     {fftlog::sideLine(set, "A", selectorA, cmp.a),
                      fftlog::sideLine(set, "B", selectorB, cmp.b)}});
}

// Texts that GFM would read as markup: a CPU name, a kernel line and file
// names full of it, and folder names that begin a block (a heading, a
// list, a task, code, a quote); shortcodes among them.
std::vector<MarkdownCase> markdownCases()
{
    std::vector<MarkdownCase> cases;
    {
        const std::string cpu = "*x* `y` <b>z</b> _x_ ~~s~~ [l](u) <http://a.b> &amp; a\\|b "
                                "www.c.org http://d.org $m$ @me";
        const std::string kernel = "Linux version 6.1.0-28-amd64 (debian-kernel@lists.debian.org) "
                                   "(gcc-12 (Debian 12.2.0-14) 12.2.0) Wed Jan 15 20:45:00 UTC";
        fftlog::RunSet set;
        fftlog::addLog(set, fftlog::parseLog(withCpuinfo(0, "model name\t: " + cpu + "\n", kernel)),
                       "_a_.txt");
        fftlog::addLog(set,
                       fftlog::parseLog(withCpuinfo(
                           1, "model name\t: Foo :smile: :+1:x:tada: :100:\n", "Linux\n")),
                       "b*c*:rocket:.txt");
        addRunsAndComparison(cases, set, "file:_a_.txt", "file:b*c*:rocket:.txt",
                             {set.machines[0].cpu, set.machines[0].kernel, set.machines[1].cpu,
                              "_a_.txt", "b*c*:rocket:.txt"});
    }
    const std::vector<std::string> folders = {"# x",   "1. x",  "1) x", "- x", "+ x",    "- [ ] x",
                                              "    x", "[ ] x", "> x",  "| x", ":smile:"};
    fftlog::RunSet set;
    set.machineByFolder = true;
    for (std::size_t k = 0; k < folders.size(); ++k)
        fftlog::addLog(set, fftlog::parseLog(runText(static_cast<int>(k))),
                       "logs/" + folders[k] + "/FFT-tests.txt");
    addRunsAndComparison(cases, set, "1", "machine:smile", folders);
    return cases;
}

// The document rendered by GitHub's renderer (cmark-gfm with GitHub's
// extensions) shows each text as itself, with no element but those of the
// tables, the list and the paragraphs, and each list item as its line.  No
// text that it shows holds a shortcode that GitHub would turn into an emoji
// (":smile:").
void expectReadsAsItself(const MarkdownCase& c)
{
    SCOPED_TRACE(c.what + ":\n" + c.markdown);
    const Outcome r =
        run(".",
            {FFTBENCH_CMARK_GFM, "--unsafe", "-e", "table", "-e", "autolink", "-e", "strikethrough",
             "-e", "tagfilter", "-e", "tasklist"},
            Where::host, [&](testing_support::Command& cmd) { cmd.input = c.markdown; });
    ASSERT_EQ(r.status, 0) << r.err;
    // Raw HTML passes (--unsafe), so that none can hide; an empty comment
    // shows as nothing, and parts the texts on either side of it.
    for (std::size_t at = 0; at < r.out.size();) {
        const std::size_t tag = std::min(r.out.find('<', at), r.out.size());
        const std::string text = r.out.substr(at, tag - at);
        EXPECT_EQ(shortcodeIn(text), "") << text;
        at = std::min(r.out.find('>', tag), r.out.size()) + 1;
    }
    std::string shown = r.out;
    for (std::size_t at; (at = shown.find("<!-- -->")) != std::string::npos;)
        shown.erase(at, 8);
    const std::set<std::string> allowed = {"table", "thead", "tbody", "tr", "th",
                                           "td",    "ul",    "li",    "p"};
    for (std::size_t at = shown.find('<'); at != std::string::npos; at = shown.find('<', at + 1)) {
        const std::size_t from = at + 1 + (shown[at + 1] == '/' ? 1 : 0);
        const std::string name = shown.substr(from, shown.find_first_of(" >", from) - from);
        EXPECT_EQ(allowed.count(name), 1u) << "an element <" << name << "> in\n" << r.out;
    }
    const std::string plainText = decodedHtml(shown);
    for (const std::string& text : c.texts)
        EXPECT_NE(plainText.find(text), std::string::npos) << text << " in\n" << r.out;
    std::vector<std::string> items;
    for (std::size_t at = shown.find("<li>"); at != std::string::npos;
         at = shown.find("<li>", at + 1))
        items.push_back(decodedHtml(between(shown.substr(at), "<li>", "</li>")));
    EXPECT_EQ(items, c.items) << r.out;
}

TEST(FftlogMarkdown, TextsReadAsThemselvesInGfm)
{
    if (std::string(FFTBENCH_CMARK_GFM).empty())
        FFTBENCH_SKIP(testing_support::Lack::tool,
                      "cmark-gfm was not found when the build was configured");
    const std::vector<MarkdownCase> cases = markdownCases();
    for (const MarkdownCase& c : cases)
        expectReadsAsItself(c);
    // A clock time in a kernel line is no shortcode: written as it is.
    EXPECT_NE(cases.front().markdown.find(" 20:45:00 UTC\n"), std::string::npos)
        << cases.front().markdown;
}

// The start tags of the elements in `svg` that carry class="cls".
std::vector<std::string> tags(const std::string& svg, const std::string& cls)
{
    std::vector<std::string> found;
    const std::string mark = " class=\"" + cls + "\"";
    for (std::size_t at = svg.find(mark); at != std::string::npos; at = svg.find(mark, at + 1)) {
        const std::size_t open = svg.rfind('<', at);
        const std::size_t close = svg.find('>', at);
        if (open != std::string::npos && close != std::string::npos)
            found.push_back(svg.substr(open, close + 1 - open));
    }
    return found;
}

// Attribute `name` of each element that carries class="cls".
std::vector<std::string> attributes(const std::string& svg, const std::string& cls,
                                    const std::string& name)
{
    std::vector<std::string> values;
    for (const std::string& tag : tags(svg, cls))
        values.push_back(between(tag, " " + name + "=\"", "\""));
    return values;
}

// The text before the first child element or end tag of each element that
// carries class="cls".
std::vector<std::string> texts(const std::string& svg, const std::string& cls)
{
    std::vector<std::string> values;
    const std::string mark = " class=\"" + cls + "\"";
    for (std::size_t at = svg.find(mark); at != std::string::npos; at = svg.find(mark, at + 1)) {
        const std::size_t start = svg.find('>', at) + 1;
        values.push_back(svg.substr(start, svg.find('<', start) - start));
    }
    return values;
}

TEST(FftlogSvg, APanelPerMachineOnASizeAxis)
{
    const std::string svg = fftlog::formatSvg(
        fftlog::runSetOf(fftlog::parseLog(runText(0) + runText(1) + runText(2))), "x.txt");
    const std::vector<std::string> machines = attributes(svg, "series", "data-machine");
    const std::vector<std::string> programs = attributes(svg, "series", "data-program");
    const std::vector<std::string> precisions = attributes(svg, "series", "data-precision");
    ASSERT_EQ(machines.size(), 6u);
    std::set<std::string> lines;
    for (std::size_t i = 0; i < machines.size(); ++i)
        lines.insert(machines[i] + " " + programs[i] + " " + precisions[i]);
    EXPECT_EQ(lines,
              (std::set<std::string>{"m1 basebench SP", "m1 basebench DP", "m1 blockbench SP",
                                     "m1 blockbench DP", "m2 basebench SP", "m2 basebench DP"}));
    // Every line has a point at each size.
    for (const std::string& d : attributes(svg, "series", "d"))
        EXPECT_EQ(std::count(d.begin(), d.end(), 'L'), logformat::sizeCount - 1) << d;

    // Size labels 1K ... 1024K under each panel, evenly spaced from left to right.
    const std::vector<std::string> labels = texts(svg, "xtick");
    std::vector<std::string> expected;
    for (int panel = 0; panel < 2; ++panel)
        for (int r = 0; r < logformat::sizeCount; ++r)
            expected.push_back(std::to_string(logformat::sizeK(r)) + "K");
    EXPECT_EQ(labels, expected);
    const std::vector<std::string> xs = attributes(svg, "xtick", "x");
    ASSERT_EQ(xs.size(), 2u * logformat::sizeCount);
    const double step = std::stod(xs[1]) - std::stod(xs[0]);
    EXPECT_GT(step, 20.0);
    for (std::size_t i = 1; i < logformat::sizeCount; ++i)
        EXPECT_NEAR(std::stod(xs[i]) - std::stod(xs[i - 1]), step, 0.11);

    // The legend names the programs and the precisions; each panel its machine.
    EXPECT_EQ(texts(svg, "legend"),
              (std::vector<std::string>{"basebench", "blockbench", "SP", "DP"}));
    EXPECT_EQ(texts(svg, "panel-title"),
              (std::vector<std::string>{"m1: AMD EPYC 9454P 48-Core Processor",
                                        "m2: Cortex-A7 (ARMv7 Processor rev 5 (v7l))"}));
    // Both programs on one machine: what blocking wins is spelt out.
    EXPECT_EQ(texts(svg, "gain").size(), 1u);
}

TEST(FftlogSvg, WellFormedForXmllint)
{
    if (std::string(FFTBENCH_XMLLINT).empty())
        FFTBENCH_SKIP(testing_support::Lack::tool,
                      "xmllint was not found when the build was configured");
    Scratch scratch;
    const std::string odd = "model name\t: <&> \"quoted\" 'CPU'\n";
    const std::string text = runText(0) + withCpuinfo(1, odd, "Linux\n");
    writeFile(scratch.path("chart.svg"),
              fftlog::formatSvg(fftlog::runSetOf(fftlog::parseLog(text)), "a&b<c>.txt"));
    const Outcome r = run(scratch.dir(), {FFTBENCH_XMLLINT, "--noout", "chart.svg"}, Where::host);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// ------------------------------------------------------------- documents

// The page with each chart cut out to its empty figure: the charts have
// tests of their own.
std::string withoutCharts(std::string page)
{
    const std::string open = "<figure class=\"chart\">\n";
    const std::string close = "</figure>\n";
    for (std::size_t at = page.find(open); at != std::string::npos;
         at = page.find(open, at + open.size() + close.size())) {
        const std::size_t from = at + open.size();
        page.erase(from, page.find(close, from) - from);
    }
    return page;
}

// Each document in each dialect, byte for byte, for a log whose runs raise
// every block of them (fftlog/fuzz/corpus/every-note.txt: a steady run; a
// run with every kind of condition line; a BAD check with a verdict line; a
// noisy run; a clock step; a verdict line with other work and stolen time;
// three machines), compared with 1,3,5 against 2,4,5 (run 5 on both
// sides).  The goldens in tests/golden/ were written there with
//   fftlog every-note.txt
//   fftlog --wide every-note.txt
//   fftlog --markdown every-note.txt
//   fftlog --compare 1,3,5 2,4,5 every-note.txt
//   fftlog --markdown --compare 1,3,5 2,4,5 every-note.txt
//   fftlog --html PAGE --compare 1,3,5 2,4,5 every-note.txt (its charts cut out)
TEST(FftlogDocument, EveryBlockInEveryDialect)
{
    const std::string dir = FFTBENCH_SOURCE_DIR;
    const std::string log = "every-note.txt";
    fftlog::RunSet set;
    fftlog::addLog(set, fftlog::parseLog(readFile(dir + "/fftlog/fuzz/corpus/" + log)), log);
    fftlog::Selector a;
    fftlog::Selector b;
    std::string error;
    ASSERT_TRUE(fftlog::parseSelector("1,3,5", a, error) &&
                fftlog::parseSelector("2,4,5", b, error))
        << error;
    const fftlog::Comparison cmp = fftlog::compare(set, a, b);
    const fftlog::FileFormat& page = fftlog::fileFormats()[1];
    ASSERT_EQ(page.flag, "--html");
    const struct {
        std::string golden;
        std::string written;
    } cases[] = {
        {"table.txt", fftlog::written("table", set)},
        {"wide.txt", fftlog::written("table", set, nullptr, true)},
        {"md", fftlog::written("markdown", set)},
        {"compare.txt", fftlog::written("table", set, &cmp)},
        {"compare.md", fftlog::written("markdown", set, &cmp)},
        {"page.html",
         withoutCharts(fftlog::written(page.make, set, &cmp, {false, true, log, false}))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.written, readFile(dir + "/tests/golden/every-note." + c.golden)) << c.golden;
}

// ------------------------------------------------------------ conditions

// Run 2 of four carries a clock line and a line of other work, run 3 a
// heat line, run 4 a line of the other processors' work and a kinds line.
const std::string clockLine =
    " Clock below its top: 600 MHz of 1500 MHz at every size; governor powersave, limit 1500 MHz\n";
const std::string busyLine =
    " Other work: off the processor for 5.0 % of the sweep, 40 involuntary switches\n";
const std::string hotLine =
    " Hot: 85 \u00b0C in cpu-thermal, at or above its limit of 80 \u00b0C, at 1024K DP\n";

const std::string sharedLine =
    " Other processors busy: 75.0 % of the time of 3 other processors during the sweep\n";

fftlog::RunSet flaggedRuns()
{
    sample::Run slow = sample::makeRun(1);
    slow.conditions = clockLine + busyLine;
    sample::Run hot = sample::makeRun(2);
    hot.conditions = hotLine;
    sample::Run shared = sample::makeRun(3);
    shared.conditions = sharedLine + sample::kindsLine("Cortex-A15");
    return fftlog::runSetOf(fftlog::parseLog(runText(0) + sample::logText(slow) +
                                             sample::logText(hot) + sample::logText(shared)));
}

// Every format flags a run whose report names conditions, and only such a
// run; the note says what the flags mean.
TEST(FftlogConditions, FlaggedInEveryFormat)
{
    const fftlog::RunSet set = flaggedRuns();
    ASSERT_EQ(set.entries.size(), 4u);
    EXPECT_EQ(set.entries[0].figures.conditions, std::vector<std::string>{});
    EXPECT_EQ(set.entries[1].figures.conditions, (std::vector<std::string>{"slow clock", "busy"}));
    EXPECT_EQ(set.entries[2].figures.conditions, std::vector<std::string>{"hot"});
    EXPECT_EQ(set.entries[3].figures.conditions, (std::vector<std::string>{"shared", "kind"}));

    for (const char* format : {"table", "markdown"}) {
        SCOPED_TRACE(format);
        const std::string out = fftlog::written(format, set, nullptr, true);
        const std::vector<std::string> rows = lines(out);
        const auto rowOf = [&](const char* start) {
            for (const std::string& row : rows)
                if (row.find(start) != std::string::npos)
                    return row;
            return std::string();
        };
        EXPECT_EQ(rowOf("00:00:14").find(';'), std::string::npos) << rowOf("00:00:14");
        EXPECT_NE(rowOf("00:01:14").find("; slow clock, busy"), std::string::npos);
        EXPECT_NE(rowOf("00:02:14").find("; hot"), std::string::npos);
        EXPECT_NE(rowOf("00:03:14").find("; shared, kind"), std::string::npos);
        EXPECT_NE(out.find("slow clock, clock claim, throttled, hot, busy, shared, kind: the "
                           "run's report names conditions"),
                  std::string::npos);
    }
    // The note whole, on its one line in Markdown.
    EXPECT_NE(fftlog::written("markdown", set, nullptr, true)
                  .find("\nslow clock, clock claim, throttled, hot, busy, shared, kind: the run's "
                        "report names conditions of the machine that can have moved its times (the "
                        "clock below its top, a measured clock other than the kernel's, the "
                        "firmware's throttling, heat, other work on the processor, other work on "
                        "the other processors, the kind of core that ran it); its lines in the log "
                        "say at which sizes\n"),
              std::string::npos);

    const std::vector<std::string> csv = lines(fftlog::written("csv", set));
    ASSERT_EQ(csv.size(), 1u + 4 * logformat::passesPerRun);
    for (int run = 0; run < 4; ++run)
        EXPECT_EQ(
            csvFields(csv[1 + static_cast<std::size_t>(run * logformat::passesPerRun)]).back(),
            (std::vector<std::string>{"", "slow clock;busy", "hot",
                                      "shared;kind"}[static_cast<std::size_t>(run)]));

    const std::string json = fftlog::written("json", set);
    EXPECT_NE(json.find("\"conditions\":[]"), std::string::npos);
    EXPECT_NE(json.find("\"conditions\":[\"slow clock\",\"busy\"]"), std::string::npos);
    EXPECT_NE(json.find("\"conditions\":[\"hot\"]"), std::string::npos);
    EXPECT_NE(json.find("\"conditions\":[\"shared\",\"kind\"]"), std::string::npos);

    // The narrow table names them under it.
    const std::string narrow = fftlog::written("table", set);
    EXPECT_NE(narrow.find("\nrun 2: slow clock, busy\nrun 3: hot\nrun 4: shared, kind\n"),
              std::string::npos)
        << narrow;
    // The page likewise, under its tables.
    const std::string page = fftlog::written(fftlog::fileFormats()[1].make, set, nullptr,
                                             {false, false, "FFT-tests.txt", false});
    for (const char* problem : {"run 2: slow clock, busy", "run 3: hot", "run 4: shared, kind"})
        EXPECT_NE(page.find(std::string(">") + problem + "<"), std::string::npos) << problem;
    EXPECT_EQ(narrow.find("; slow clock"), std::string::npos) << narrow;

    // The chart, above each machine's panel, after the runs of a program
    // (its lines joined: a caption wraps at a blank where its panel is
    // narrow).
    std::string captions;
    for (const std::string& line : texts(fftlog::formatSvg(set, "FFT-tests.txt"), "panel-runs"))
        captions += line + " ";
    EXPECT_NE(captions.find("basebench 1 run, blockbench 1 run (slow clock, busy) "),
              std::string::npos)
        << captions;
    EXPECT_NE(captions.find(" basebench 1 run (hot) "), std::string::npos) << captions;
    EXPECT_NE(captions.find(" blockbench 1 run (shared, kind) "), std::string::npos) << captions;
}

// A comparison names the runs on either side whose reports name conditions,
// so that "B faster" is never a slow A unsaid.
TEST(FftlogConditions, TheComparisonNamesThemOnEitherSide)
{
    const fftlog::RunSet set = flaggedRuns();
    fftlog::Selector a;
    fftlog::Selector b;
    std::string error;
    ASSERT_TRUE(fftlog::parseSelector("1-2", a, error) && fftlog::parseSelector("3", b, error));
    const fftlog::Comparison c = fftlog::compare(set, a, b);
    const std::string note = "Note: conditions named in the reports of A: run 2 (slow clock, "
                             "busy); of B: run 3 (hot). The machine can have moved those runs' "
                             "times, so a difference may be its doing.";
    for (const char* format : {"table", "markdown"}) {
        SCOPED_TRACE(format);
        EXPECT_NE(fftlog::written(format, set, &c).find(note), std::string::npos)
            << fftlog::written(format, set, &c);
    }
    const std::string json = fftlog::written("json", set, &c);
    EXPECT_NE(json.find("\"runs_with_conditions\":[{\"run\":2,\"conditions\":[\"slow clock\","
                        "\"busy\"]}]"),
              std::string::npos)
        << json;
    ASSERT_TRUE(fftlog::parseSelector("1", a, error) && fftlog::parseSelector("1", b, error));
    const fftlog::Comparison steady = fftlog::compare(set, a, b);
    EXPECT_EQ(fftlog::written("table", set, &steady).find("conditions named"), std::string::npos);
}

} // namespace
