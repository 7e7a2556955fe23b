// fftlog across runs: many logs and machines, ARM core names, selectors, the
// A-against-B comparison and its test, noisy runs, the charts that scale,
// JSON and formula-safe CSV.
#include "fftlog/chart/charts.hpp"
#include "fftlog/chart/svg.hpp"
#include "fftlog/compare.hpp"
#include "fftlog/read/cpuname.hpp"
#include "fftlog/runset.hpp"
#include "fftlog/text/textutil.hpp"
#include "fftlog/tools/samplelog.hpp"
#include "fftlog/write/formats.hpp"
#include "fftlog/write/notes.hpp"
#include "fftlog_charts.hpp"
#include "kit/skip.hpp"
#include "scratch.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace sample = fftlog::sample;
using testing_support::Outcome;
using testing_support::readFile;
using testing_support::Scratch;
using testing_support::writeFile;
using namespace fftlog_test;

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> v;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);)
        v.push_back(line);
    return v;
}

std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> v;
    std::stringstream s(line);
    for (std::string w; s >> w;)
        v.push_back(w);
    return v;
}

// A run whose pass times are whole multiples of 2 us, so that half of each
// is a time the log holds exactly.
sample::Run evenRun(int seed)
{
    sample::Run run = sample::makeRun(seed);
    for (auto& row : run.ms)
        for (double& ms : row)
            ms = std::max(0.002, std::round(ms * 500) / 500);
    return run;
}

// A run whose passes all differ, from each other and from those of other
// seeds (up to 10), at about 1 ms per K, in whole multiples of 2 us: where
// two sides hold the same runs, every time ties with its copy only.
sample::Run distinctRun(int seed)
{
    sample::Run run = sample::makeRun(seed);
    for (int r = 0; r < logformat::sizeCount; ++r)
        for (int c = 0; c < logformat::columns; ++c)
            run.ms[r][c] = logformat::sizeK(r) + 0.002 * (c + logformat::columns * seed);
    return run;
}

sample::Run halved(sample::Run run)
{
    for (auto& row : run.ms)
        for (double& ms : row)
            ms /= 2;
    return run;
}

std::string logOf(const std::vector<sample::Run>& runs)
{
    std::string s;
    for (const sample::Run& r : runs)
        s += sample::logText(r);
    return s;
}

fftlog::RunSet setOf(const std::vector<std::pair<std::string, std::string>>& files)
{
    fftlog::RunSet set;
    for (const auto& [name, text] : files)
        fftlog::addLog(set, fftlog::parseLog(text), name);
    return set;
}

fftlog::Selector selector(const std::string& text)
{
    fftlog::Selector s;
    std::string error;
    EXPECT_TRUE(fftlog::parseSelector(text, s, error)) << text << ": " << error;
    return s;
}

// ------------------------------------------------------------- statistics

TEST(FftlogStatistics, MannWhitneyAgainstValuesWorkedOutByHand)
{
    struct Case {
        const char* name;
        std::vector<double> a;
        std::vector<double> b;
        double u;
        double p;
        double smallestP;
        bool exact;
    };
    // p of the exact cases by enumerating every split of the pooled ranks
    // (twice the smaller tail, at most 1);
    // the large case from the normal approximation with tie correction
    // (variance na nb / 12 ((N + 1) - sum(t^3 - t) / (N (N - 1)))) and
    // continuity correction.
    std::vector<double> a25;
    std::vector<double> b26;
    for (int i = 0; i < 25; ++i)
        a25.push_back(1 + i % 4);
    for (int i = 0; i < 26; ++i)
        b26.push_back(2 + i % 5);
    std::vector<double> b39;
    for (int i = 0; i < 39; ++i)
        b39.push_back(3 + i);
    const std::vector<Case> cases = {
        {"3 against 3, apart", {1, 2, 3}, {4, 5, 6}, 9, 0.1, 0.1, true},
        {"3 against 3, B lower", {4, 5, 6}, {1, 2, 3}, 0, 0.1, 0.1, true},
        // With ties the most extreme splits are fewer and likelier: here 2 of
        // 20 reach the highest rank sum.
        {"ties within 3 against 3", {1, 1, 2}, {2, 3, 3}, 8.5, 0.2, 0.2, true},
        {"5 against 6 with ties",
         {1, 2, 2, 3, 5},
         {2, 3, 4, 4, 6, 7},
         23.5,
         29.0 / 231, // 29 of 462 splits reach B's rank sum or above
         1.0 / 231,  // one split only: A holds the lowest five ranks
         true},
        // Ties on both sides, B below A: 1 of 126 splits as low, 0 beyond the
        // same distance above the mean (the highest is 4 ways at 8.5 from it).
        {"5 against 4, B lower with ties",
         {1.002, 1.002, 1.002, 1.002, 1.003},
         {1.000, 1.000, 1.000, 1.001},
         0,
         2.0 / 126,
         2.0 / 126,
         true},
        {"6 against 6, apart",
         {1, 2, 3, 4, 5, 6},
         {7, 8, 9, 10, 11, 12},
         36,
         2.0 / 924,
         2.0 / 924,
         true},
        {"all equal", {5, 5, 5}, {5, 5, 5}, 4.5, 1, 1, true},
        {"25 against 26 with many ties", a25, b26, 500, 0.00080556181831823099, 0, false},
        // 41 passes: the normal approximation, whose most extreme outcome
        // (U = 78, z = 38.5 / sqrt(273)) stays above alpha.
        {"2 against 39, apart", {1, 2}, b39, 78, 0.019799492580506218, 0.019799492580506218, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fftlog::UTest t = fftlog::mannWhitney(c.a, c.b);
        EXPECT_DOUBLE_EQ(t.u, c.u);
        EXPECT_NEAR(t.p, c.p, 1e-12 * std::max(1.0, c.p) + 1e-15);
        EXPECT_EQ(t.exact, c.exact);
        if (c.smallestP > 0) {
            EXPECT_NEAR(t.smallestP, c.smallestP, 1e-12);
        } else {
            EXPECT_LT(t.smallestP, 1e-6);
        }
        EXPECT_LE(t.smallestP, t.p);
    }
    EXPECT_EQ(fftlog::mannWhitney({}, {1.0}).p, 1.0);
}

TEST(FftlogStatistics, MedianAndGeometricMean)
{
    EXPECT_EQ(fftlog::median({3, 1, 2}), 2);
    EXPECT_EQ(fftlog::median({4, 1, 3, 2}), 2.5);
    EXPECT_EQ(fftlog::median({}), 0);
    EXPECT_DOUBLE_EQ(fftlog::geometricMean({0.5, 2, 0.25, 4}), 1);
    EXPECT_DOUBLE_EQ(fftlog::geometricMean({2, 8}), 4);
    EXPECT_EQ(fftlog::geometricMean({1, 0}), 0);
}

// ------------------------------------------------------------- CPU names

TEST(FftlogCpuName, ArmCoresNamedFromImplementerAndPart)
{
    auto arm = [](const char* model, const char* implementer, const char* part) {
        std::string s = "processor\t: 0\n";
        if (model != nullptr)
            s += std::string("model name\t: ") + model + "\n";
        s += "BogoMIPS\t: 38.40\nFeatures\t: half thumb fastmult vfp edsp neon vfpv3 tls vfpv4\n";
        s += std::string("CPU implementer\t: ") + implementer + "\nCPU architecture: 7\n";
        s += std::string("CPU variant\t: 0x0\nCPU part\t: ") + part + "\nCPU revision\t: 5\n";
        return s;
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {arm("ARMv7 Processor rev 5 (v7l)", "0x41", "0xc07"),
         "Cortex-A7 (ARMv7 Processor rev 5 (v7l))"},
        {arm("ARMv7 Processor rev 4 (v7l)", "0x41", "0xd03"),
         "Cortex-A53 (ARMv7 Processor rev 4 (v7l))"},
        {arm("ARMv8 Processor rev 3 (v8l)", "0x41", "0xd08"),
         "Cortex-A72 (ARMv8 Processor rev 3 (v8l))"},
        {arm("ARMv8 Processor rev 1 (v8l)", "0x41", "0xd0b"),
         "Cortex-A76 (ARMv8 Processor rev 1 (v8l))"},
        {arm("ARMv7 Processor rev 10 (v7l)", "0x41", "0xc09"),
         "Cortex-A9 (ARMv7 Processor rev 10 (v7l))"},
        {arm("ARMv7 Processor rev 3 (v7l)", "0x41", "0xc0f"),
         "Cortex-A15 (ARMv7 Processor rev 3 (v7l))"},
        {arm("ARMv6-compatible processor rev 7 (v6l)", "0x41", "0xb76"),
         "ARM1176 (ARMv6-compatible processor rev 7 (v6l))"},
        // A 64-bit kernel writes no model name.
        {arm(nullptr, "0x41", "0xd05"), "Cortex-A55"},
        // Another implementer: named with its part; an unknown part: the text.
        {arm("ARMv8 Processor", "0x51", "0x803"), "Qualcomm part 0x803 (ARMv8 Processor)"},
        {arm("ARMv7 Processor rev 5 (v7l)", "0x41", "0xfff"), "ARMv7 Processor rev 5 (v7l)"},
        {arm("ARMv7 Processor rev 5 (v7l)", "0x41", "junk"), "ARMv7 Processor rev 5 (v7l)"},
        // The model name says the core already.
        {arm("Cortex-A7", "0x41", "0xc07"), "Cortex-A7"},
        // An older kernel: "Processor" and "Hardware", the SoC kept beside.
        {sample::cpuinfoText(2), "Cortex-A7 (sun7i)"},
        {sample::cpuinfoText(1), "Cortex-A7 (ARMv7 Processor rev 5 (v7l))"},
        // x86-64 stays as it is.
        {sample::cpuinfoText(0), "AMD EPYC 9454P 48-Core Processor"},
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(fftlog::machineCpuName(text), name) << text;
}

// The first line, as it is: its blanks inside too (a tab as one), and whole
// however long.
TEST(FftlogCpuName, KernelLine)
{
    const std::string dated = "Linux version 6.8.0-1 (buildd@lcy02) (gcc 13.2.0) #1 SMP "
                              "PREEMPT_DYNAMIC Thu Jan  1 00:00:00 UTC 2026";
    const std::string long300 = "Linux version " + std::string(300, 'k') + " #1 SMP";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Linux version 6.1.0  (b@h)\t#1 SMP\nsecond line\n", "Linux version 6.1.0  (b@h) #1 SMP"},
        {dated + " \n", dated},
        {long300 + "\n", long300},
        {"", "unknown"},
        {" \t\n", "unknown"},
        {"Linux \x01\xff", "Linux ??"},
    };
    for (const auto& [text, line] : cases)
        EXPECT_EQ(fftlog::kernelLine(text), line) << text;
}

// ---------------------------------------------- many logs and selectors

// Two files: a.txt runs 1-4 (seeds 0-3: basebench and blockbench on the
// x86-64 machine, then on the Cortex-A7), b.txt runs 5-6 (seeds 4, 5:
// both programs on the sun7i board) after a damaged run that counts as 5.
fftlog::RunSet twoFiles()
{
    const std::string b = sample::logText(sample::makeRun(9));
    return setOf({{"a.txt", sample::logOf(4)},
                  {"b.txt", b.substr(0, b.find("  Size")) + sample::logOf(2, 4)}});
}

std::vector<int> ids(const fftlog::RunSet& set, const std::vector<std::size_t>& chosen)
{
    std::vector<int> v;
    for (const std::size_t i : chosen)
        v.push_back(set.entries[i].id);
    return v;
}

TEST(FftlogRunSet, RunsKeepTheirFileAndPlaceAndGroupByMachine)
{
    const fftlog::RunSet set = twoFiles();
    ASSERT_EQ(set.entries.size(), 6u);
    EXPECT_EQ(ids(set, {0, 1, 2, 3, 4, 5}), (std::vector<int>{1, 2, 3, 4, 6, 7}));
    EXPECT_EQ(set.entries[4].file, 1u);
    EXPECT_EQ(set.entries[4].run.number, 2); // its place in b.txt
    ASSERT_EQ(set.warnings.size(), 1u);
    EXPECT_EQ(set.warnings[0].file, 1u);
    ASSERT_EQ(set.machines.size(), 3u);
    EXPECT_EQ(set.machines[1].cpu, "Cortex-A7 (ARMv7 Processor rev 5 (v7l))");
    EXPECT_EQ(set.machines[2].kernel,
              "Linux version 6.1.0-2 (builder@host) (gcc 12.2.0) #1 SMP PREEMPT");
    const std::vector<std::size_t> machine = {set.entries[0].machine, set.entries[1].machine,
                                              set.entries[2].machine, set.entries[3].machine,
                                              set.entries[4].machine, set.entries[5].machine};
    EXPECT_EQ(machine, (std::vector<std::size_t>{0, 0, 1, 1, 2, 2}));

    // One file of the same machine pasted again: still the same machine.
    const fftlog::RunSet again = setOf({{"x", sample::logOf(2)}, {"y", sample::logOf(2)}});
    EXPECT_EQ(again.machines.size(), 1u);
    EXPECT_EQ(ids(again, {0, 1, 2, 3}), (std::vector<int>{1, 2, 3, 4}));
}

// The set of runs of these logs (in folders of a scratch folder, made or
// not), each of two runs, with machines by folder.
fftlog::RunSet byFolder(const std::string& dir, const std::vector<std::string>& files)
{
    std::vector<std::string> paths;
    for (const std::string& file : files)
        paths.push_back(dir + "/" + file);
    fftlog::RunSet set;
    fftlog::nameByFolder(set, paths);
    for (const std::string& path : paths)
        fftlog::addLog(set, fftlog::parseLog(sample::logOf(2)), path);
    return set;
}

std::vector<std::string> labels(const fftlog::RunSet& set)
{
    std::vector<std::string> v;
    for (const fftlog::Machine& m : set.machines)
        v.push_back(m.label);
    return v;
}

// Boards of one kind give the same CPU name and kernel line; collected
// into a folder each, they stay one machine a folder.  Each is named by its
// folder, and where folders share a name, by as much of their paths as
// tells them apart; a name is printable and never another machine's.
TEST(FftlogRunSet, MachinesByFolderKeepIdenticalBoardsApart)
{
    Scratch scratch;
    ASSERT_EQ(mkdir(scratch.path("boards").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(scratch.path("boards/pi").c_str(), 0755), 0);
    ASSERT_EQ(symlink("boards/pi", scratch.path("link").c_str()), 0);
    const std::string log = "/FFT-tests.txt";
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {"one folder each", {"pi2-a" + log, "pi2-b" + log}, {"pi2-a", "pi2-b"}},
        {"two folders of one name", {"a/pi" + log, "b/pi" + log}, {"a/pi", "b/pi"}},
        {"two folders of one name, then one of its own",
         {"x/a/pi" + log, "y/a/pi" + log, "z/pi" + log, "pi2" + log},
         {"x/a/pi", "y/a/pi", "z/pi", "pi2"}},
        {"one folder by two names", {"pi" + log, "pi/." + log}, {"pi"}},
        {"one folder through a link", {"boards/pi" + log, "link" + log}, {"pi"}},
        {"a folder's name with escapes and a line end",
         {"x\x1b]0;owned\x07\x1b[2J\n| 1 |" + log},
         {"x?]0;owned??[2J?| 1 |"}},
        {"two names that meet once printable",
         {"a\nb" + log, "a\tb" + log, "a?b" + log},
         {"a?b", "a?b (2)", "a?b (3)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fftlog::RunSet set = byFolder(scratch.dir(), c.files);
        EXPECT_EQ(labels(set), c.labels);
        // Every output shows the names as they are made, and no control
        // character of a folder's name.
        for (const fftlog::Format& format : fftlog::formats()) {
            const std::string out = fftlog::written(format.name, set) +
                                    fftlog::written(format.name, set, nullptr, true);
            if (format.name != "csv") { // whose file column keeps the path as it is, quoted
                EXPECT_EQ(out.find_first_of("\x1b\x07\t"), std::string::npos) << format.name;
            }
            for (const std::string& label : c.labels)
                if (format.name != "markdown") { // which escapes its markup
                    EXPECT_NE(out.find(label), std::string::npos) << format.name << ": " << label;
                }
        }
        const std::string svg = fftlog::formatSvg(set, "x");
        EXPECT_EQ(svg.find_first_of("\x1b\x07\t"), std::string::npos);
    }

    const std::vector<std::pair<std::string, std::string>> logs = {
        {"logs/pi2-a/FFT-tests.txt", sample::logOf(2)},
        {"logs/pi2-b/FFT-tests.txt", sample::logOf(2)},
        {"logs/pi2-a/FFT-tests.before-20261224T000000Z.txt", sample::logOf(2)}};
    EXPECT_EQ(setOf(logs).machines.size(), 1u);

    // Logs added without nameByFolder: each folder by its name.
    fftlog::RunSet set;
    set.machineByFolder = true;
    for (const auto& [name, text] : logs)
        fftlog::addLog(set, fftlog::parseLog(text), name);
    ASSERT_EQ(set.machines.size(), 2u);
    EXPECT_EQ(set.machines[0].label, "pi2-a");
    EXPECT_EQ(set.machines[1].label, "pi2-b");
    std::vector<std::size_t> machine;
    for (const fftlog::Entry& e : set.entries)
        machine.push_back(e.machine);
    EXPECT_EQ(machine, (std::vector<std::size_t>{0, 0, 1, 1, 0, 0}));
    EXPECT_EQ(ids(set, fftlog::select(selector("machine:PI2-B"), set)), (std::vector<int>{3, 4}));
    EXPECT_EQ(ids(set, fftlog::select(selector("machine:pi2-a"), set)),
              (std::vector<int>{1, 2, 5, 6}));
    const std::string table = fftlog::written("table", set, nullptr);
    EXPECT_NE(table.find("pi2-b: "), std::string::npos) << table;
}

TEST(FftlogSelector, SelectsRunsByNumberFileProgramAndMachine)
{
    const fftlog::RunSet set = twoFiles();
    const std::vector<std::pair<std::string, std::vector<int>>> cases = {
        {"1", {1}},
        {"1-3,7", {1, 2, 3, 7}},
        {"2-4", {2, 3, 4}},
        {"4-4", {4}},
        {"6-99", {6, 7}},
        {"5", {}}, // the damaged run
        {" 1 , 3", {1, 3}},
        {"file:b.txt", {6, 7}},
        {"file:a.txt,file:b.txt", {1, 2, 3, 4, 6, 7}},
        {"program:blockbench", {2, 4, 7}},
        {"program:basebench,1-3", {1, 3}},
        {"machine:cortex-a7", {3, 4, 6, 7}},
        {"machine:CORTEX A7", {3, 4, 6, 7}}, // case, blanks and hyphens ignored
        {"machine:cortexa7", {3, 4, 6, 7}},
        {"machine:SUN7I", {6, 7}},
        {"machine:6.1.0-1", {3, 4}},
        {"machine:EPYC,machine:sun7i", {1, 2, 6, 7}},
        {"machine:Cortex-A7,program:basebench,file:b.txt", {6}},
        {"machine:nothing", {}},
        {"kind:cortex-a7", {}}, // a board of one kind has none
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(ids(set, fftlog::select(selector(text), set)), want) << text;

    const std::vector<std::string> bad = {
        "",       "0",        "3-1",         "1-",    "-2",    "a",        "1,,2",   "file:",
        "prog:x", "machine:", "99999999999", "1-2-3", "kind:", "kind: - ", "kinds:x"};
    for (const std::string& text : bad) {
        fftlog::Selector s;
        std::string error;
        EXPECT_FALSE(fftlog::parseSelector(text, s, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // A comma inside a machine text or a file name does not start a term.
    const fftlog::Selector odd = selector("machine:Foo, Bar,file:x,y.txt");
    EXPECT_EQ(odd.machines, (std::vector<std::string>{"foo,bar"}));
    EXPECT_EQ(odd.files, (std::vector<std::string>{"x,y.txt"}));
    const fftlog::Selector kinds = selector("kind:Neoverse N1,kind:P-core,1");
    EXPECT_EQ(kinds.kinds, (std::vector<std::string>{"neoversen1", "pcore"}));
}

// ------------------------------------------------------------- comparison

struct CompareCase {
    const char* name;
    std::vector<sample::Run> runs; // one log
    std::string a;
    std::string b;
    double ratio;            // at every size and precision
    fftlog::Finding finding; // at every size and precision
    const char* p;           // as every format prints it
};

TEST(FftlogCompare, KnownDifferences)
{
    // Two basebench runs on one machine, their times a few per cent apart.
    const sample::Run r0 = distinctRun(0);
    const sample::Run r2 = distinctRun(6);
    const std::vector<CompareCase> cases = {
        {"B half of A, two runs a side",
         {r0, r2, halved(r0), halved(r2)},
         "1-2",
         "3-4",
         0.5,
         fftlog::Finding::faster,
         "0.00216"}, // 2 / C(12, 6)
        {"A half of B, two runs a side",
         {r0, r2, halved(r0), halved(r2)},
         "3-4",
         "1-2",
         2.0,
         fftlog::Finding::slower,
         "0.00216"},
        {"B half of A, one run a side",
         {r0, halved(r0)},
         "1",
         "2",
         0.5,
         fftlog::Finding::tooFew,
         "0.1"},
        {"identical runs", {r0, r2, r0, r2}, "1,2", "3,4", 1.0, fftlog::Finding::unclear, "1"},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fftlog::RunSet set = setOf({{"FFT-tests.txt", logOf(c.runs)}});
        const fftlog::Comparison cmp = fftlog::compare(set, selector(c.a), selector(c.b));
        ASSERT_EQ(cmp.rows.size(),
                  static_cast<std::size_t>(logformat::sizeCount * logformat::precisions));
        for (const fftlog::CompareRow& row : cmp.rows) {
            SCOPED_TRACE(std::to_string(logformat::sizeK(row.row)) + "K " +
                         logformat::precisionName(row.precision));
            EXPECT_EQ(row.ratio, c.ratio);
            EXPECT_EQ(row.finding, c.finding) << fftlog::findingText(row.finding);
            EXPECT_EQ(row.passesA, 3 * cmp.a.size());
        }
        for (const double g : cmp.geomean)
            EXPECT_NEAR(g, c.ratio, 1e-12);

        const std::string text = fftlog::written("table", set, &cmp);
        EXPECT_NE(text.find("alpha = 0.01"), std::string::npos) << text;
        EXPECT_EQ(text.find("cannot tell") != std::string::npos,
                  c.finding == fftlog::Finding::tooFew)
            << text;
        const std::string finding = fftlog::findingText(c.finding);
        EXPECT_NE(text.find(std::string("  ") + c.p + "  " + finding + "\n"), std::string::npos)
            << text;

        // The CSV rows and the JSON document hold the same p and findings,
        // spelt the same.
        const std::vector<std::string> rows = lines(fftlog::written("csv", set, &cmp));
        ASSERT_EQ(rows.size(),
                  1 + static_cast<std::size_t>(logformat::sizeCount * logformat::precisions));
        for (std::size_t i = 1; i < rows.size(); ++i)
            EXPECT_NE(rows[i].find(std::string(",") + c.p + ",0.01," + finding), std::string::npos)
                << rows[i];
        const nlohmann::json doc = nlohmann::json::parse(fftlog::written("json", set, &cmp));
        for (const nlohmann::json& row : doc["comparison"]["rows"])
            EXPECT_EQ(row["finding"], finding);
    }
}

// Every format puts each figure of the comparison under its own heading:
// the text table and Markdown by heading, CSV by its header, JSON by member.
std::map<std::string, std::string> cellsByHeading(const std::vector<std::string>& headings,
                                                  const std::vector<std::string>& cells)
{
    std::map<std::string, std::string> byHeading;
    for (std::size_t i = 0; i < headings.size() && i < cells.size(); ++i)
        byHeading[headings[i]] = cells[i];
    return byHeading;
}

std::vector<std::string> splitOn(const std::string& line, const std::string& separator)
{
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= line.size();) {
        const std::size_t end = std::min(line.find(separator, at), line.size());
        if (end > at)
            parts.push_back(line.substr(at, end - at));
        at = end + separator.size();
    }
    return parts;
}

// The text table's cells: columns are two or more blanks apart, cells hold
// at most one blank in a row.
std::vector<std::string> textCells(const std::string& line)
{
    std::vector<std::string> cells;
    for (std::string& part : splitOn(line, "  "))
        if (part.find_first_not_of(' ') != std::string::npos)
            cells.push_back(part.substr(part.find_first_not_of(' ')));
    return cells;
}

TEST(FftlogCompare, EveryFormatPutsEachFigureUnderItsHeading)
{
    const sample::Run r0 = sample::makeRun(0);
    const sample::Run r2 = sample::makeRun(2);
    const fftlog::RunSet set = setOf({{"FFT-tests.txt", logOf({r0, r2, halved(r0)})}});
    const fftlog::Comparison cmp = fftlog::compare(set, selector("1-2"), selector("3"));
    const fftlog::CompareRow& row = cmp.rows[0]; // 1K SP
    ASSERT_NE(row.medianA, row.medianB);
    ASSERT_NE(row.passesA, row.passesB);
    const std::string medianA = fftlog::formatted("%.3f", row.medianA);
    const std::string medianB = fftlog::formatted("%.3f", row.medianB);
    const std::string ratio = fftlog::formatted("%.3f", row.ratio);

    const std::vector<std::string> text = lines(fftlog::written("table", set, &cmp));
    const auto head = std::find_if(text.begin(), text.end(), [](const std::string& l) {
        return l.find("size") != std::string::npos && l.find("median A") != std::string::npos;
    });
    ASSERT_TRUE(head != text.end() && head + 1 != text.end());
    const std::vector<std::string> md = lines(fftlog::written("markdown", set, &cmp));
    const auto mdHead = std::find_if(
        md.begin(), md.end(), [](const std::string& l) { return l.rfind("| size |", 0) == 0; });
    ASSERT_TRUE(mdHead != md.end() && mdHead + 2 < md.end());
    const std::vector<std::string> csv = lines(fftlog::written("csv", set, &cmp));
    ASSERT_GE(csv.size(), 2u);

    const std::map<std::string, std::string> tables[] = {
        cellsByHeading(textCells(*head), textCells(*(head + 1))),
        cellsByHeading(splitOn(mdHead->substr(2), " | "), splitOn((mdHead + 2)->substr(2), " | "))};
    for (const auto& cells : tables) {
        EXPECT_EQ(cells.at("size"), "1K");
        EXPECT_EQ(cells.at("prec"), "SP");
        EXPECT_EQ(cells.at("passes A"), std::to_string(row.passesA));
        EXPECT_EQ(cells.at("passes B"), std::to_string(row.passesB));
        EXPECT_EQ(cells.at("median A ms"), medianA);
        EXPECT_EQ(cells.at("median B ms"), medianB);
        EXPECT_EQ(cells.at("B/A"), ratio);
        EXPECT_EQ(cells.at("p"), fftlog::pValueText(row.test.p));
    }
    const std::map<std::string, std::string> fields =
        cellsByHeading(splitOn(csv[0], ","), splitOn(csv[1], ","));
    EXPECT_EQ(fields.at("passes_a"), std::to_string(row.passesA));
    EXPECT_EQ(fields.at("passes_b"), std::to_string(row.passesB));
    EXPECT_EQ(fields.at("median_ms_a"), medianA);
    EXPECT_EQ(fields.at("median_ms_b"), medianB);
    EXPECT_EQ(fields.at("ratio_b_a"), fftlog::formatted("%.6f", row.ratio));
    const nlohmann::json doc = nlohmann::json::parse(fftlog::written("json", set, &cmp));
    const nlohmann::json& first = doc["comparison"]["rows"][0];
    EXPECT_EQ(first["passes_a"], row.passesA);
    EXPECT_EQ(first["passes_b"], row.passesB);
    EXPECT_EQ(first["median_ms_a"], row.medianA);
    EXPECT_EQ(first["median_ms_b"], row.medianB);
    EXPECT_EQ(first["ratio_b_a"], row.ratio);
    EXPECT_EQ(first["u"], row.test.u);
}

// The note on samples too small for the test names the rows it speaks of
// (or every row), with the range of their passes and of the smallest p.
TEST(FftlogCompare, TheNoteOnTooFewPassesNamesItsRows)
{
    const sample::Run r0 = distinctRun(0);
    const sample::Run r2 = distinctRun(6);
    // Every 1K SP pass the same on both sides: ties leave the test nothing.
    const auto tiedAt1K = [](sample::Run run) {
        for (int c = 0; c < logformat::passes; ++c)
            run.ms[0][c] = 1;
        return run;
    };
    const std::string then =
        ", above alpha = 0.01: it cannot tell a difference there; select more runs on each side.";
    struct Case {
        const char* name;
        std::vector<sample::Run> runs;
        const char* a;
        const char* b;
        std::string note; // empty: none
    };
    const std::vector<Case> cases = {
        {"two runs a side, one row tied",
         {tiedAt1K(r0), tiedAt1K(r2), tiedAt1K(halved(r0)), tiedAt1K(halved(r2))},
         "1-2",
         "3-4",
         "Note: at 1K SP, with 6 passes of A and 6 of B, the smallest p the test can give is 1" +
             then},
        {"one run a side",
         {r0, halved(r0)},
         "1",
         "2",
         "Note: at every size and precision, with 3 passes of A and 3 of B, the smallest p the "
         "test can give is 0.1" +
             then},
        {"one run a side, one row tied",
         {tiedAt1K(r0), tiedAt1K(halved(r0))},
         "1",
         "2",
         "Note: at every size and precision, with 3 passes of A and 3 of B, the smallest p the "
         "test can give is 0.1 to 1" +
             then},
        {"two runs a side", {r0, r2, halved(r0), halved(r2)}, "1-2", "3-4", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fftlog::RunSet set = setOf({{"FFT-tests.txt", logOf(c.runs)}});
        const fftlog::Comparison cmp = fftlog::compare(set, selector(c.a), selector(c.b));
        std::string note;
        for (const std::string& n : fftlog::comparisonNotes(set, cmp))
            if (n.find("smallest p") != std::string::npos)
                note = n;
        EXPECT_EQ(note, c.note);
    }
}

// --------------------------------------------------------------- noise

TEST(FftlogNoise, ARunWithOneSlowPassIsFlagged)
{
    struct Case {
        const char* name;
        int row;       // report row of the changed pass
        double factor; // its time over the others
        int stepRow;   // report row of a pass timed below zero, or -1
        bool noisy;
        bool clockStep;
    };
    const std::vector<Case> cases = {
        {"steady", 8, 1.0, -1, false, false},
        {"slow pass at 256K", 8, 1.3, -1, true, false},
        {"slow pass at 64K", 6, 1.111, -1, true, false},
        {"10 % apart at 64K is not above the limit", 6, 1.1, -1, false, false},
        {"slow pass at 32K does not count", 5, 3.0, -1, false, false},
        {"a pass below zero at 1K is a clock step", 8, 1.0, 0, false, true},
        {"a step of an hour at 256K: not a busy machine", 8, 36000, 8, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sample::Run run = sample::makeRun(0);
        for (auto& row : run.ms)
            for (double& ms : row)
                ms = 100;
        run.ms[c.row][4] = 100 * c.factor; // DP pass 2
        if (c.stepRow >= 0)
            run.ms[c.stepRow][0] = 100 - 3600000; // SP pass 1
        const fftlog::RunSet set = setOf({{"FFT-tests.txt", sample::logText(run)}});
        ASSERT_EQ(set.entries.size(), 1u);
        EXPECT_EQ(set.entries[0].figures.largestSpread.noisy, c.noisy);
        EXPECT_EQ(set.entries[0].figures.largestSpread.clockStep, c.clockStep);
        const std::string table = fftlog::written("table", set);
        EXPECT_EQ(table.find("noisy") != std::string::npos, c.noisy) << table;
        EXPECT_EQ(table.find("probably busy") != std::string::npos, c.noisy) << table;
        EXPECT_EQ(table.find("  clock step  ") != std::string::npos, c.clockStep) << table;
        EXPECT_EQ(table.find("the clock was set") != std::string::npos, c.clockStep) << table;
        const fftlog::Comparison one = fftlog::compare(set, selector("1"), selector("1"));
        const std::string cmp = fftlog::written("table", set, &one);
        EXPECT_EQ(cmp.find("Note: clock step in run 1 ") != std::string::npos, c.clockStep) << cmp;
    }
}

// ------------------------------------------------------------ the table

// Times far beyond their usual width keep the columns apart and aligned
// under their headings.
TEST(FftlogTable, ColumnsNeverFuse)
{
    sample::Run wild = sample::makeRun(0);
    wild.ms[0][0] = wild.ms[0][1] = wild.ms[0][2] = 123456789.125;
    wild.ms[logformat::lastRow][3] = wild.ms[logformat::lastRow][4] =
        wild.ms[logformat::lastRow][5] = 0.001;
    const fftlog::RunSet set =
        setOf({{"FFT-tests.txt", sample::logText(sample::makeRun(1)) + sample::logText(wild)}});
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "--wide" : "narrow");
        const std::vector<std::string> table = lines(fftlog::written("table", set, nullptr, wide));
        ASSERT_GE(table.size(), 4u);
        for (const std::size_t r : {2u, 3u}) {
            SCOPED_TRACE(table[r]);
            EXPECT_EQ(words(table[r]).size(), wide ? 20u : 11u);
            // Each right-aligned time column ends where its heading ends.
            for (const std::string& h :
                 {std::string("1K SP"), std::to_string(logformat::lastK) + "K DP"}) {
                const std::size_t end = table[1].find(h) + h.size();
                ASSERT_LE(end, table[r].size());
                EXPECT_NE(table[r][end - 1], ' ');
                EXPECT_EQ(table[r][end], ' ');
            }
        }
        EXPECT_NE(table[3].find("123456789.125"), std::string::npos);
    }
}

// ------------------------------------------------------------ the charts

std::vector<std::string> seriesTags(const std::string& svg)
{
    std::vector<std::string> found;
    for (std::size_t at = svg.find("class=\"series\""); at != std::string::npos;
         at = svg.find("class=\"series\"", at + 1))
        found.push_back(svg.substr(svg.rfind('<', at), svg.find('>', at) - svg.rfind('<', at)));
    return found;
}

// A log of `count` runs from `machines` machines.
std::string manyRuns(int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += sample::logText(sample::makeRun(i));
    return s;
}

TEST(FftlogChart, APanelPerMachineAndALinePerProgramAndPrecision)
{
    struct Case {
        int runs;
        std::size_t panels;
        std::size_t series; // lines drawn
        bool bands;         // a machine with more than one run of a program
    };
    // sample runs cycle over 3 machines and 2 programs: 6 lines of each precision at most.
    const std::vector<Case> cases = {{1, 1, 2, false},
                                     {2, 1, 4, false},
                                     {6, 3, 12, false},
                                     {7, 3, 12, true},
                                     {1000, 3, 12, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.runs) + " runs");
        const fftlog::RunSet set = setOf({{"FFT-tests.txt", manyRuns(c.runs)}});
        const Svg svg = svgOf(fftlog::formatSvg(set, "FFT-tests.txt"));
        EXPECT_LE(svg.width, 1400);
        EXPECT_LE(svg.height, 1000);
        EXPECT_LE(svg.text.size(), 64u * 1024);
        const std::vector<std::string> series = seriesTags(svg.text);
        EXPECT_EQ(series.size(), c.series);
        std::set<std::string> machines;
        for (const std::string& tag : series)
            machines.insert(attribute(tag, "data-machine"));
        EXPECT_EQ(machines.size(), c.panels);
        EXPECT_EQ(svg.text.find("class=\"band\"") != std::string::npos, c.bands);
        // "1 run", never "1 runs".
        EXPECT_EQ(svg.text.find("1 runs"), std::string::npos);
        EXPECT_EQ(svg.text.find(" 1 run<") != std::string::npos ||
                      svg.text.find(" 1 run,") != std::string::npos,
                  c.runs <= 7);
    }
}

// One column for one panel, two for two or four, three otherwise; a row
// under the other where they are more.
TEST(FftlogChart, PanelsInColumnsByTheirCount)
{
    const std::size_t columns[] = {1, 2, 3, 2, 3, 3};
    for (std::size_t machines = 1; machines <= fftlog::chartPanelLimit; ++machines) {
        SCOPED_TRACE(std::to_string(machines) + " machines");
        std::string log;
        for (std::size_t m = 0; m < machines; ++m) {
            sample::Run run = sample::makeRun(0);
            // Piece by piece: g++ 12 on ARM warns falsely (-Wrestrict) for a
            // chain of + on a temporary.
            run.versionText = "Linux version ";
            run.versionText += std::to_string(m);
            run.versionText += "\n";
            log += sample::logText(run);
        }
        const std::string svg = fftlog::formatSvg(setOf({{"FFT-tests.txt", log}}), "x");
        std::set<std::string> xs, ys;
        for (std::size_t at = svg.find("class=\"panel-title\""); at != std::string::npos;
             at = svg.find("class=\"panel-title\"", at + 1)) {
            const std::string tag =
                svg.substr(svg.rfind('<', at), svg.find('>', at) - svg.rfind('<', at));
            xs.insert(attribute(tag, "x"));
            ys.insert(attribute(tag, "y"));
        }
        EXPECT_EQ(xs.size(), columns[machines - 1]);
        EXPECT_EQ(ys.size(), (machines + columns[machines - 1] - 1) / columns[machines - 1]);
    }
}

// A panel's axis ends above its largest point, so that no mark touches the
// top of the plot, even where that point lies just under a round value.
TEST(FftlogChart, NoMarkTouchesTheTopOfItsPlot)
{
    sample::Run run = sample::makeRun(0);
    for (int r = 0; r < logformat::sizeCount; ++r)
        for (int c = 0; c < logformat::columns; ++c) // about 500 MFLOPS
            run.ms[r][c] = 5.0 * 1024 * logformat::sizeK(r) * logformat::rowP(r) / 500e3;
    run.ms[logformat::lastRow][0] = 104.868; // 999.9 MFLOPS
    const std::string svg = fftlog::formatSvg(setOf({{"FFT-tests.txt", logOf({run})}}), "x");
    const std::size_t box = svg.find("fill=\"none\" stroke");
    ASSERT_NE(box, std::string::npos) << svg;
    const double top = std::stod(attribute(svg.substr(svg.rfind("<rect", box), box), "y"));
    std::size_t marks = 0;
    for (std::size_t at = svg.find("<circle "); at != std::string::npos;
         at = svg.find("<circle ", at + 1), ++marks)
        EXPECT_GE(std::stod(attribute(svg.substr(at, svg.find('>', at) - at), "cy")), top + 3);
    EXPECT_EQ(marks, static_cast<std::size_t>(logformat::sizeCount * logformat::precisions));
}

// Colour tells the program, in every panel alike, and the dash the
// precision; no two programs share a colour.
TEST(FftlogChart, ColourFollowsProgramAndDashFollowsPrecision)
{
    const fftlog::RunSet set = setOf({{"FFT-tests.txt", manyRuns(12)}});
    const std::vector<std::string> series = seriesTags(fftlog::formatSvg(set, "x"));
    ASSERT_EQ(series.size(), 12u);
    std::map<std::string, std::set<std::string>> colours; // by program
    std::set<std::string> all;
    for (const std::string& tag : series) {
        colours[attribute(tag, "data-program")].insert(attribute(tag, "stroke"));
        all.insert(attribute(tag, "stroke"));
        EXPECT_EQ(attribute(tag, "data-precision") == "DP",
                  !attribute(tag, "stroke-dasharray").empty())
            << tag;
    }
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours["basebench"].size(), 1u);
    EXPECT_EQ(colours["blockbench"].size(), 1u);
    EXPECT_EQ(all.size(), 2u);
}

// What blocking wins is the ratio of the medians that the lines plot, not
// of the best runs: one blockbench run twice as fast as the others does not
// move it.
TEST(FftlogChart, GainIsTheRatioOfTheMediansThatTheLinesPlot)
{
    // Machine 0: basebench seeds 0, 6, 12; blockbench 1, 7, 13, one of them fast.
    const fftlog::RunSet set =
        setOf({{"FFT-tests.txt",
                logOf({sample::makeRun(0), sample::makeRun(1), sample::makeRun(6),
                       halved(sample::makeRun(7)), sample::makeRun(12), sample::makeRun(13)})}});
    std::string expected = "blockbench / basebench at 1024K (medians):";
    for (int p = 0; p < logformat::precisions; ++p) {
        std::vector<double> base;
        std::vector<double> block;
        for (const fftlog::Entry& e : set.entries)
            (e.run.program == "basebench" ? base : block)
                .push_back(e.figures.mflops[logformat::lastRow][static_cast<std::size_t>(p)]);
        expected += fftlog::formatted("%s %s %.2fx", p == 0 ? "" : ",", logformat::precisionName(p),
                                      fftlog::median(block) / fftlog::median(base));
    }
    const std::string svg = fftlog::formatSvg(set, "x");
    EXPECT_NE(svg.find(">" + expected + "<"), std::string::npos) << expected;
}

TEST(FftlogChart, ManyMachinesKeepTheChartOfBoundedSize)
{
    // 30 machines, both programs: 6 panels, those with the most runs (the
    // last six have a third run, the last a fourth), in the order of the
    // machines.
    std::string log;
    for (int i = 0; i < 67; ++i) {
        const int machine = i < 60 ? i / 2 : std::min(i - 36, 29);
        sample::Run run = sample::makeRun(i < 60 ? i : 2 * machine);
        run.versionText = "Linux version 6.1." + std::to_string(machine) + "\n";
        log += sample::logText(run);
    }
    const fftlog::RunSet set = setOf({{"FFT-tests.txt", log}});
    const Svg svg = svgOf(fftlog::formatSvg(set, "FFT-tests.txt"));
    const std::vector<std::string> series = seriesTags(svg.text);
    EXPECT_EQ(series.size(), 4 * fftlog::chartPanelLimit);
    std::vector<std::string> drawn;
    for (const std::string& tag : series)
        if (drawn.empty() || drawn.back() != attribute(tag, "data-machine"))
            drawn.push_back(attribute(tag, "data-machine"));
    EXPECT_EQ(drawn, (std::vector<std::string>{"m25", "m26", "m27", "m28", "m29", "m30"}));
    EXPECT_LE(svg.height, 1000);
    EXPECT_NE(svg.text.find("24 more machines (48 runs) not drawn"), std::string::npos);
}

// Above each panel: its machine and CPU, the runs of each program with the
// conditions their reports name, the runs whose checks are BAD, and where
// both programs ran what blocking wins; each wrapped to the panel's width.
TEST(FftlogChart, CaptionsNameMachineRunsBadChecksAndGain)
{
    const std::string log =
        readFile(std::string(FFTBENCH_SOURCE_DIR) + "/fftlog/fuzz/corpus/every-note.txt");
    const std::string svg = fftlog::formatSvg(setOf({{"every-note.txt", log}}), "x");
    std::vector<std::string> captions; // "class: text", the lines of a class joined
    std::string last;
    for (std::size_t at = svg.find("<text "); at != std::string::npos;
         at = svg.find("<text ", at + 1)) {
        const std::string tag = svg.substr(at, svg.find('>', at) - at);
        const std::string cls = attribute(tag, "class");
        if (cls != "panel-title" && cls != "panel-runs" && cls != "bad" && cls != "gain")
            continue;
        const std::size_t start = svg.find('>', at) + 1;
        const std::string text = svg.substr(start, svg.find("</text>", start) - start);
        if (cls == last)
            captions.back() += " " + text;
        else
            captions.push_back(cls + ": " + text);
        last = cls;
    }
    const std::string gain = "gain: blockbench / basebench at 1024K (medians): SP ";
    // Run 2, of every condition, moved between kinds of core: a machine of
    // its own.
    ASSERT_EQ(captions.size(), 11u);
    EXPECT_EQ(captions[0], "panel-title: m1: AMD EPYC 9454P 48-Core Processor");
    EXPECT_EQ(captions[1], "panel-runs: basebench 2 runs");
    EXPECT_EQ(captions[2], "panel-title: m1 [mixed]: AMD EPYC 9454P 48-Core Processor");
    EXPECT_EQ(captions[3],
              "panel-runs: blockbench 1 run (slow clock, clock claim, throttled, hot, busy, "
              "shared, kind)");
    EXPECT_EQ(captions[4], "panel-title: m2: Cortex-A7 (ARMv7 Processor rev 5 (v7l))");
    EXPECT_EQ(captions[5], "panel-runs: basebench 1 run, blockbench 1 run");
    EXPECT_EQ(captions[6], "bad: checks BAD in run 3");
    EXPECT_EQ(captions[7].rfind(gain, 0), 0u) << captions[7];
    EXPECT_EQ(captions[8], "panel-title: m3: Cortex-A7 (sun7i)");
    EXPECT_EQ(captions[9], "panel-runs: blockbench 1 run (busy)");
    EXPECT_EQ(captions[10], "bad: checks BAD in run 6");
}

// No text runs past the chart's edges, whatever the lengths of the log
// names, CPU names and selectors: they are wrapped, never cut.
TEST(FftlogChart, NoTextRunsPastTheEdge)
{
    const std::string longName(300, 'x');
    const std::string paths = "/home/someone/boards/orange-pi-zero/results/FFT-tests.txt, "
                              "/home/someone/boards/raspberry-pi-4b/results/FFT-tests.txt";
    const std::string cpu = "Cortex-A7 (ARMv7 Processor rev 5 (v7l)) WWWWWWWWWW " + longName;
    std::string log = manyRuns(4);
    log += fftlog::sample::logText([&] {
        sample::Run run = sample::makeRun(7);
        run.cpuinfo = "model name\t: " + cpu + "\n";
        run.versionText = "Linux version 9\n";
        return run;
    }());
    const fftlog::RunSet set = setOf({{"FFT-tests.txt", log}});
    const fftlog::Comparison cmp =
        fftlog::compare(set, selector("machine:" + longName), selector("1-4"));
    for (const std::string& svg :
         {fftlog::formatSvg(set, paths), fftlog::formatSvg(setOf({{"a", manyRuns(1)}}), paths),
          fftlog::formatSvg(setOf({{"a", manyRuns(60)}}), longName),
          fftlog::formatCompareSvg(cmp, paths)}) {
        const double width = svgOf(svg).width;
        for (const DrawnText& t : drawnTexts(svg)) {
            EXPECT_GE(t.left, 0) << t.text;
            EXPECT_LE(t.right, width) << t.text;
        }
    }
    // The whole CPU name (as the reader keeps it) is there, over as many
    // lines as it takes.
    ASSERT_EQ(set.machines.size(), 3u);
    ASSERT_GT(set.machines[2].cpu.size(), 60u);
    std::string title;
    for (const DrawnText& t : drawnTexts(fftlog::formatSvg(set, paths)))
        if (t.cls == "panel-title")
            title += t.text;
    std::string expected = "m3: " + set.machines[2].cpu;
    for (std::string* s : {&title, &expected})
        s->erase(std::remove(s->begin(), s->end(), ' '), s->end());
    EXPECT_NE(title.find(expected), std::string::npos) << title;
}

// A run with each time multiplied by the factor of its size.
template <class Factor> sample::Run scaled(sample::Run run, Factor factor)
{
    for (int r = 0; r < logformat::sizeCount; ++r)
        for (double& ms : run.ms[r])
            ms *= factor(r);
    return run;
}

// The charts of 1 to 6 machines with both programs, in one column, two and
// three per row, and comparisons whose B/A spans a little (0.98 to 1.03)
// or much (0.005 to 1).
std::vector<std::pair<std::string, std::string>> chartsOfEveryShape()
{
    std::vector<std::pair<std::string, std::string>> charts;
    for (int machines = 1; machines <= 6; ++machines) {
        std::string log;
        for (int i = 0; i < 2 * machines; ++i) {
            sample::Run run = sample::makeRun(i);
            run.versionText = "Linux version 6.1." + std::to_string(i / 2) + "\n";
            log += sample::logText(run);
        }
        charts.emplace_back(std::to_string(machines) + " machines",
                            fftlog::formatSvg(setOf({{"FFT-tests.txt", log}}), "FFT-tests.txt"));
    }
    const std::vector<std::pair<std::string, double (*)(int)>> ratios = {
        {"B/A 1", [](int) { return 1.0; }},
        {"B/A 0.98 to 1.03", [](int r) { return 0.98 + 0.005 * r; }},
        {"B/A 1 to 1.3", [](int r) { return 1 + 0.03 * r; }},
        {"B/A 0.5", [](int) { return 0.5; }},
        {"B/A 0.1", [](int) { return 0.1; }},
        {"B/A 10", [](int) { return 10.0; }},
        {"B/A 0.005 to 1", [](int r) { return std::pow(200.0, -r / 10.0); }},
    };
    const sample::Run r0 = distinctRun(0);
    const sample::Run r2 = distinctRun(6);
    for (const auto& [name, factor] : ratios) {
        const fftlog::RunSet set =
            setOf({{"FFT-tests.txt", logOf({r0, r2, scaled(r0, factor), scaled(r2, factor)})}});
        charts.emplace_back(name, fftlog::formatCompareSvg(
                                      fftlog::compare(set, selector("1-2"), selector("3-4")), "x"));
    }
    return charts;
}

// No two texts of a chart overlap, with the charts' font metrics
// (overlappingTexts).
TEST(FftlogChart, NoTwoTextsOverlap)
{
    for (const auto& [name, svg] : chartsOfEveryShape()) {
        SCOPED_TRACE(name);
        for (const std::string& overlap : overlappingTexts(svg))
            ADD_FAILURE() << overlap;
    }
}

// Every axis of every chart has at least three labelled ticks, each where
// its value lies: on the size axis 1K and the largest size among them, in
// order; on the MFLOPS axes in equal steps, on the ratio axis on a log
// scale.
TEST(FftlogChart, EveryAxisHasThreeLabelledTicks)
{
    for (const auto& [name, svg] : chartsOfEveryShape()) {
        SCOPED_TRACE(name);
        // The size labels of each panel, from 1K on.
        std::vector<std::vector<std::string>> sizeAxes;
        // The value labels of each panel, drawn one after the other, with
        // their baselines.
        std::vector<std::vector<std::pair<double, double>>> valueAxes;
        std::string previous;
        for (const DrawnText& t : drawnTexts(svg)) {
            if (t.cls == "xtick") {
                if (t.text == fftlog::sizeLabel(0))
                    sizeAxes.emplace_back();
                ASSERT_FALSE(sizeAxes.empty()) << t.text;
                sizeAxes.back().push_back(t.text);
            } else if (t.cls == "ytick") {
                if (previous != "ytick")
                    valueAxes.emplace_back();
                valueAxes.back().emplace_back(std::stod(t.text), t.y);
            }
            previous = t.cls;
        }
        ASSERT_FALSE(sizeAxes.empty());
        EXPECT_EQ(valueAxes.size(), sizeAxes.size());
        for (const std::vector<std::string>& labels : sizeAxes) {
            EXPECT_GE(labels.size(), 3u);
            EXPECT_EQ(labels.back(), fftlog::sizeLabel(logformat::lastRow));
            for (std::size_t k = 1; k < labels.size(); ++k)
                EXPECT_LT(std::stoi(labels[k - 1]), std::stoi(labels[k])) << labels[k];
        }
        const bool ratios = name.rfind("B/A", 0) == 0;
        for (auto ticks : valueAxes) {
            ASSERT_GE(ticks.size(), 3u);
            std::sort(ticks.begin(), ticks.end());
            const auto scale = [&](double v) { return ratios ? std::log(v) : v; };
            const auto [first, y0] = ticks.front();
            const auto [last, y1] = ticks.back();
            for (const auto& [v, y] : ticks)
                EXPECT_NEAR(
                    y, y0 + (y1 - y0) * (scale(v) - scale(first)) / (scale(last) - scale(first)),
                    0.15)
                    << v;
            for (std::size_t k = 1; k < ticks.size(); ++k)
                EXPECT_LT(ticks[k].second, ticks[k - 1].second) << ticks[k].first;
        }
    }
}

TEST(FftlogChart, AnOutlierIsNamedNotPlotted)
{
    std::vector<sample::Run> runs;
    for (int i = 0; i < 8; ++i)
        runs.push_back(sample::makeRun(2 * (i % 2))); // basebench, two machines
    const double usual = runs[0].ms[10][0];
    runs[3].ms[10][0] = runs[3].ms[10][1] = runs[3].ms[10][2] = 0.001; // 1024K SP of run 4
    const std::string log = logOf(runs);
    for (const std::string& text :
         {fftlog::formatSvg(setOf({{"FFT-tests.txt", log}}), "x"),
          fftlog::formatSvg(setOf({{"FFT-tests.txt", log.substr(0, log.size() / 2)}}), "x")}) {
        // The axis ends near the fastest real point, not at the outlier.
        double top = 0;
        for (std::size_t at = text.find("class=\"ytick\""); at != std::string::npos;
             at = text.find("class=\"ytick\"", at + 1))
            top = std::max(top, std::stod(text.substr(text.find('>', at) + 1)));
        const double fastest = 5.0 * 1048576 * 20 / (usual * 1000);
        EXPECT_LT(top, 20 * fastest);
        EXPECT_NE(text.find("run 4 basebench 1024K SP"), std::string::npos);
        EXPECT_NE(text.find("not plotted"), std::string::npos);
        // Nor does it count in the median and the range of its size.
        const std::string mark = "<title>basebench SP 1024K: median ";
        for (std::size_t at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + 1)) {
            const std::string what = text.substr(at, text.find("</title>", at) - at);
            EXPECT_LT(std::stod(what.substr(what.rfind(" to ") + 4)), 20 * fastest) << what;
        }
    }
    // Five are named, in run order, the others counted.
    for (int i = 4; i < 8; ++i)
        for (const int row : {9, 10})
            for (int pass = 0; pass < logformat::passes; ++pass)
                runs[static_cast<std::size_t>(i)].ms[row][pass] = 0.001;
    const std::string many = fftlog::formatSvg(setOf({{"FFT-tests.txt", logOf(runs)}}), "x");
    EXPECT_NE(many.find("run 6 basebench 1024K SP"), std::string::npos);
    EXPECT_EQ(many.find("run 7 basebench 512K SP"), std::string::npos);
    EXPECT_NE(many.find("and 4 more"), std::string::npos);
}

// Every chart renders with librsvg at the size it states and is well-formed
// XML: per run, per group (1000 runs), and the comparison.
TEST(FftlogChart, RendersAndIsWellFormed)
{
    REQUIRE_TOOL(FFTBENCH_RSVG_CONVERT, "rsvg-convert");
    REQUIRE_TOOL(FFTBENCH_XMLLINT, "xmllint");
    Scratch scratch;
    const fftlog::RunSet few = setOf({{"a&b<c>.txt", manyRuns(4)}});
    const fftlog::RunSet many = setOf({{"FFT-tests.txt", manyRuns(1000)}});
    const fftlog::Comparison cmp =
        fftlog::compare(many, selector("program:basebench"), selector("program:blockbench"));
    const std::vector<std::pair<std::string, std::string>> charts = {
        {"few.svg", fftlog::formatSvg(few, "a&b<c>.txt")},
        {"many.svg", fftlog::formatSvg(many, "FFT-tests.txt")},
        {"compare.svg", fftlog::formatCompareSvg(cmp, "FFT-tests.txt")},
    };
    for (const auto& [name, text] : charts) {
        SCOPED_TRACE(name);
        writeFile(scratch.path(name), text);
        const Outcome lint = runTool(scratch.dir(), {FFTBENCH_XMLLINT, "--noout", name}, false);
        EXPECT_EQ(lint.status, 0) << lint.err;
        EXPECT_EQ(lint.err, "");
        const Outcome png =
            runTool(scratch.dir(), {FFTBENCH_RSVG_CONVERT, "-o", name + ".png", name}, false);
        ASSERT_EQ(png.status, 0) << png.err;
        const auto [w, h] = pngSize(readFile(scratch.path(name + ".png")));
        const Svg svg = svgOf(text);
        EXPECT_EQ(w, static_cast<unsigned>(svg.width));
        EXPECT_EQ(h, static_cast<unsigned>(svg.height));
        EXPECT_LE(h, 1000u);
    }
}

TEST(FftlogChart, ComparisonMarksTheFindings)
{
    const sample::Run r0 = distinctRun(0);
    const sample::Run r2 = distinctRun(6);
    const fftlog::RunSet set =
        setOf({{"FFT-tests.txt", logOf({r0, r2, halved(r0), halved(r2), r0})}});
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"3-4", "clear"}, {"1,2", "unclear"}, {"5", "too-few"}};
    for (const auto& [b, mark] : cases) {
        const fftlog::Comparison cmp = fftlog::compare(set, selector("1-2"), selector(b));
        const std::string svg = fftlog::formatCompareSvg(cmp, "x");
        EXPECT_EQ(seriesTags(svg).size(), 2u);
        std::size_t marks = 0;
        for (std::size_t at = svg.find("data-finding=\"" + mark + "\""); at != std::string::npos;
             at = svg.find("data-finding=\"" + mark + "\"", at + 1))
            ++marks;
        EXPECT_EQ(marks, static_cast<std::size_t>(logformat::sizeCount * logformat::precisions))
            << b;
    }
}

// ------------------------------------- formats for benchmarking tools

// Goldens of the sample log, written with
//   fftlog --bmf fftlog/fuzz/corpus/sample-four-runs.txt
//   fftlog --github-action-benchmark fftlog/fuzz/corpus/sample-four-runs.txt
TEST(FftlogBenchmarkFormats, GoldensOfTheSampleLog)
{
    const std::string dir = FFTBENCH_SOURCE_DIR;
    const fftlog::RunSet set =
        setOf({{"FFT-tests.txt", readFile(dir + "/fftlog/fuzz/corpus/sample-four-runs.txt")}});
    for (const std::string format : {"bmf", "github-action-benchmark"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(fftlog::written(format, set),
                  readFile(dir + "/tests/golden/sample-four-runs." + format + ".json"));
    }
}

// One value per machine, program, precision and size, over every pass of
// its runs: the median, the best and the worst; a pass timed below zero
// does not count.  The name says the machine by its CPU, which stays
// whatever else the logs hold, and by its kernel where two share a CPU.
TEST(FftlogBenchmarkFormats, MedianOfEveryPassWithBestAndWorst)
{
    sample::Run a = sample::makeRun(0); // basebench on machine 0
    sample::Run b = sample::makeRun(6); // and again
    const double passesA[] = {1, 2, 3};
    const double passesB[] = {4, -1, 60};
    for (int k = 0; k < logformat::passes; ++k) {
        a.ms[0][k] = passesA[k];
        b.ms[0][k] = passesB[k];
    }
    sample::Run other = sample::makeRun(0);
    other.versionText = "Linux version 6.9.9 (builder@host)\n";
    const std::string name = "AMD EPYC 9454P 48-Core Processor (6.1.0-0)/basebench/SP/1K";
    for (const std::string& log :
         {logOf({a, b, other}), logOf({sample::makeRun(2), other, a, b})}) {
        const fftlog::RunSet set = setOf({{"FFT-tests.txt", log}});
        const nlohmann::json bmf = nlohmann::json::parse(fftlog::written("bmf", set));
        const std::size_t groups = set.machines.size() == 2 ? 2 : 3;
        EXPECT_EQ(bmf.size(), groups * logformat::sizeCount * logformat::precisions);
        ASSERT_TRUE(bmf.contains(name)) << bmf.dump(1).substr(0, 300);
        EXPECT_EQ(bmf[name]["pass_ms"],
                  nlohmann::json({{"value", 3.0}, {"lower_value", 1.0}, {"upper_value", 60.0}}));
        EXPECT_TRUE(bmf.contains("AMD EPYC 9454P 48-Core Processor (6.9.9)/basebench/DP/1024K"));
        const nlohmann::json gab =
            nlohmann::json::parse(fftlog::written("github-action-benchmark", set));
        ASSERT_EQ(gab.size(), bmf.size());
        const auto it = std::find_if(gab.begin(), gab.end(),
                                     [&](const nlohmann::json& j) { return j["name"] == name; });
        ASSERT_NE(it, gab.end());
        EXPECT_EQ(*it, nlohmann::json({{"name", name},
                                       {"unit", "ms"},
                                       {"value", 3.0},
                                       {"range", "1.000 to 60.000"},
                                       {"extra", "median of 5 passes over 2 runs; best 1.000 ms, "
                                                 "worst 60.000 ms"}}));
    }
}

// Each number of both documents is the shortest text that reads back as
// it; a median between two passes is the figure of four decimals, not the
// rounding of the mean beside it (0.0045, not 0.0045000000000000005).
TEST(FftlogBenchmarkFormats, FiguresAreTheirShortestText)
{
    struct Case {
        double a; // the three passes at 1K SP of one run
        double b; // of the other
        const char* median;
        const char* best;
        const char* worst;
    };
    const std::vector<Case> cases = {
        {0.004, 0.005, "0.0045", "0.004", "0.005"},
        {0.006, 0.007, "0.0065", "0.006", "0.007"},
        {0.009, 0.011, "0.01", "0.009", "0.011"},
        {0.233, 0.236, "0.2345", "0.233", "0.236"},
        {1, 3, "2", "1", "3"},
    };
    const std::string name = "AMD EPYC 9454P 48-Core Processor/basebench/SP/1K";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.median);
        sample::Run a = sample::makeRun(0);
        sample::Run b = sample::makeRun(6);
        for (int k = 0; k < logformat::passes; ++k) {
            a.ms[0][k] = c.a;
            b.ms[0][k] = c.b;
        }
        const fftlog::RunSet set = setOf({{"FFT-tests.txt", logOf({a, b})}});
        const std::string bmf = fftlog::written("bmf", set);
        const std::string gab = fftlog::written("github-action-benchmark", set);
        EXPECT_NE(bmf.find("\"" + name + "\": {\n    \"pass_ms\": {\n      \"value\": " + c.median +
                           ",\n      \"lower_value\": " + c.best +
                           ",\n      \"upper_value\": " + c.worst + "\n"),
                  std::string::npos)
            << bmf.substr(0, 300);
        EXPECT_NE(gab.find("\"name\": \"" + name +
                           "\",\n    \"unit\": \"ms\",\n    \"value\": " + c.median + ",\n"),
                  std::string::npos)
            << gab.substr(0, 300);
        for (const std::string* doc : {&bmf, &gab})
            for (std::size_t at = doc->find(": "); at != std::string::npos;
                 at = doc->find(": ", at + 1)) {
                const std::size_t from = at + 2;
                if (from >= doc->size() || !std::isdigit(static_cast<unsigned char>((*doc)[from])))
                    continue;
                const std::string number =
                    doc->substr(from, doc->find_first_of(",\n", from) - from);
                EXPECT_EQ(fftlog::shortest(std::strtod(number.c_str(), nullptr)), number);
            }
        EXPECT_EQ(nlohmann::json::parse(bmf)[name]["pass_ms"]["value"].get<double>(),
                  std::strtod(c.median, nullptr));
    }
}

// Identical boards told apart by their folders (--machine-by-folder) keep
// them in their names; so do two kernels of one release.  A name made so
// that is another machine's own is told apart by a number: no two
// machines ever share a name.
TEST(FftlogBenchmarkFormats, NamesStayApartWhereMachinesLookAlike)
{
    fftlog::RunSet boards;
    boards.machineByFolder = true;
    for (const char* file : {"logs/pi2-a/FFT-tests.txt", "logs/pi2-b/FFT-tests.txt"})
        fftlog::addLog(boards, fftlog::parseLog(logOf({sample::makeRun(2)})), file);
    sample::Run rebuilt = sample::makeRun(0);
    rebuilt.versionText = "Linux version 6.1.0-0 (other@host) (gcc 12.2.0) #2 SMP PREEMPT\n";
    const fftlog::RunSet kernels = setOf({{"FFT-tests.txt", logOf({sample::makeRun(0), rebuilt})}});
    const auto foo = [](const char* cpu, const char* release) {
        sample::Run r = sample::makeRun(0);
        r.cpuinfo = std::string("model name\t: ") + cpu + "\n";
        r.versionText = std::string("Linux version ") + release + " (b@h) #1 SMP\n";
        return r;
    };
    const fftlog::RunSet meeting =
        setOf({{"FFT-tests.txt", logOf({foo("Foo", "6.5.0-1-amd64"), foo("Foo", "6.1.0-9-amd64"),
                                        foo("Foo (6.5.0-1-amd64)", "6.1.0-9-amd64")})}});
    // One board on each of its kinds of core and moved between them, a
    // machine each; the board's name made once, by the board, not by each kind.
    const auto on = [](sample::Run r, const std::string& line) {
        r.conditions = line;
        return r;
    };
    const std::string kinds =
        logOf({on(sample::makeRun(2), sample::kindsLine("Cortex-A7")),
               on(sample::makeRun(2), sample::kindsLine("Cortex-A15")),
               on(sample::makeRun(2), sample::movedLine("Cortex-A7", "Cortex-A15"))});
    const fftlog::RunSet kindsOfCore = setOf({{"FFT-tests.txt", kinds}});
    fftlog::RunSet kindsByFolder;
    kindsByFolder.machineByFolder = true;
    fftlog::addLog(kindsByFolder, fftlog::parseLog(kinds), "logs/xu4/FFT-tests.txt");
    // A CPU named as another board's CPU with its kind.
    const fftlog::RunSet kindMeeting =
        setOf({{"FFT-tests.txt", logOf({on(foo("Foo", "6.5.0-1-amd64"), sample::kindsLine("Bar")),
                                        foo("Foo [Bar]", "6.1.0-9-amd64")})}});
    struct Case {
        const char* name;
        const fftlog::RunSet* set;
        std::vector<std::string> names; // some of the machines' names
    };
    const std::vector<Case> cases = {
        {"boards by folder", &boards, {"pi2-a", "pi2-b"}},
        {"two kernels of one release",
         &kernels,
         {"AMD EPYC 9454P 48-Core Processor (Linux version 6.1.0-0 (other@host) (gcc 12.2.0) #2 "
          "SMP PREEMPT)"}},
        {"a CPU named as another with its kernel",
         &meeting,
         {"Foo (6.5.0-1-amd64)", "Foo (6.1.0-9-amd64)", "Foo (6.5.0-1-amd64) (2)"}},
        {"a board on two kinds of core and moved between them",
         &kindsOfCore,
         {"Cortex-A7 (ARMv7 Processor rev 5 (v7l)) [Cortex-A7]",
          "Cortex-A7 (ARMv7 Processor rev 5 (v7l)) [Cortex-A15]",
          "Cortex-A7 (ARMv7 Processor rev 5 (v7l)) [mixed]"}},
        {"a board on two kinds of core, by folder",
         &kindsByFolder,
         {"xu4 [Cortex-A7]", "xu4 [Cortex-A15]", "xu4 [mixed]"}},
        {"a CPU named as another with its kind", &kindMeeting, {"Foo [Bar]", "Foo [Bar] (2)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t values =
            c.set->machines.size() * logformat::sizeCount * logformat::precisions;
        const nlohmann::json bmf = nlohmann::json::parse(fftlog::written("bmf", *c.set));
        EXPECT_EQ(bmf.size(), values);
        for (const std::string& name : c.names)
            EXPECT_TRUE(bmf.contains(name + "/basebench/SP/1K")) << bmf.dump(1).substr(0, 400);
        const nlohmann::json gab =
            nlohmann::json::parse(fftlog::written("github-action-benchmark", *c.set));
        std::set<std::string> names;
        for (const nlohmann::json& value : gab)
            names.insert(value["name"].get<std::string>());
        EXPECT_EQ(gab.size(), values);
        EXPECT_EQ(names.size(), values);
    }
}

// ---------------------------------------------------------- kinds of core

// A board of two kinds of core (the Cortex-A7 of seed 2) beside a machine
// of one: runs 1-2 on the x86-64 machine, with no kinds line; 3-4 on the
// board's little cores, 5-6 on its big ones, each pass half as long; 7 moved
// between the kinds during its sweep.
std::string boardOfTwoKinds()
{
    std::vector<sample::Run> runs = {sample::makeRun(0), sample::makeRun(1)};
    for (const char* kind : {"Cortex-A7", "Cortex-A15"})
        for (const int seed : {2, 3}) {
            sample::Run r = sample::makeRun(seed);
            if (std::string(kind) == "Cortex-A15")
                r = halved(r);
            r.conditions = sample::kindsLine(kind);
            runs.push_back(r);
        }
    sample::Run moved = sample::makeRun(2);
    moved.conditions = sample::movedLine("Cortex-A7", "Cortex-A15");
    runs.push_back(moved);
    return logOf(runs);
}

// The machine column of each run of a table, by its number: the text table's
// cells are two blanks apart, Markdown's a bar.
std::map<std::string, std::string> machineColumn(const std::string& table, bool markdown)
{
    const std::vector<std::string> rows = lines(table);
    const auto cells = [&](const std::string& row) {
        return markdown ? splitOn(row.substr(std::min<std::size_t>(2, row.size())), " | ")
                        : textCells(row);
    };
    const auto head = std::find_if(rows.begin(), rows.end(), [&](const std::string& row) {
        return row.rfind(markdown ? "| run |" : "run  ", 0) == 0;
    });
    std::map<std::string, std::string> machines;
    if (head == rows.end())
        return machines;
    const std::vector<std::string> headings = cells(*head);
    for (auto row = head + 1; row != rows.end() && !row->empty(); ++row) {
        std::map<std::string, std::string> byHeading = cellsByHeading(headings, cells(*row));
        std::string machine = byHeading["machine"];
        if (markdown) // which escapes its markup
            machine.erase(std::remove(machine.begin(), machine.end(), '\\'), machine.end());
        if (!byHeading["run"].empty() &&
            std::isdigit(static_cast<unsigned char>(byHeading["run"][0])))
            machines[byHeading["run"]] = machine;
    }
    return machines;
}

// Each kind of core of a board is a machine of its own in every format, and
// a run that moved between kinds is one more, pooled with neither: the
// tables' rows and machine lines, CSV and JSON, the chart's lines and the
// benchmarking formats' names (whose medians on the big cores are half
// those on the little ones).
TEST(FftlogKinds, EachKindOfCoreIsAMachineInEveryFormat)
{
    const fftlog::RunSet set = setOf({{"FFT-tests.txt", boardOfTwoKinds()}});
    const std::vector<std::string> want = {"m1", "m2 [Cortex-A7]", "m2 [Cortex-A15]", "m2 [mixed]"};
    ASSERT_EQ(labels(set), want);
    const std::vector<std::string> runs = {"m1", "m1", want[1], want[1], want[2], want[2], want[3]};
    std::map<std::string, std::string> byRun;
    for (std::size_t i = 0; i < runs.size(); ++i)
        byRun[std::to_string(i + 1)] = runs[i];
    EXPECT_EQ(set.machines[2].board, "m2");
    EXPECT_EQ(set.machines[2].kind, "Cortex-A15");

    EXPECT_EQ(machineColumn(fftlog::written("table", set), false), byRun);
    EXPECT_EQ(machineColumn(fftlog::written("table", set, nullptr, true), false), byRun);
    EXPECT_EQ(machineColumn(fftlog::written("markdown", set), true), byRun);
    for (const std::string& label : want) {
        EXPECT_NE(fftlog::written("table", set).find("\n" + label + ": "), std::string::npos)
            << label;
    }
    EXPECT_NE(fftlog::written("table", set).find("\n[kind]: a board of more than one kind"),
              std::string::npos);

    std::map<std::string, std::string> csv;
    const std::vector<std::string> rows = lines(fftlog::written("csv", set));
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::map<std::string, std::string> f =
            cellsByHeading(splitOn(rows[0], ","), splitOn(rows[i], ","));
        csv[f["run"]] = f["machine"];
    }
    EXPECT_EQ(csv, byRun);

    const nlohmann::json doc = nlohmann::json::parse(fftlog::written("json", set));
    ASSERT_EQ(doc["runs"].size(), runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(doc["runs"][i]["machine"], runs[i]) << i;
    EXPECT_FALSE(doc["runs"][0].contains("core_kind"));
    EXPECT_EQ(doc["runs"][6]["core_kind"], "mixed");
    ASSERT_EQ(doc["machines"].size(), want.size());
    EXPECT_FALSE(doc["machines"][0].contains("core_kind"));
    EXPECT_EQ(doc["machines"][2]["board"], "m2");
    EXPECT_EQ(doc["machines"][2]["core_kind"], "Cortex-A15");

    // The chart: a panel each, with its lines.
    std::map<std::string, std::size_t> lines;
    for (const std::string& tag : seriesTags(fftlog::formatSvg(set, "FFT-tests.txt")))
        ++lines[attribute(tag, "data-machine")];
    EXPECT_EQ(lines, (std::map<std::string, std::size_t>{
                         {"m1", 4}, {want[1], 4}, {want[2], 4}, {want[3], 2}}));

    // Bencher's names and values: four machines, and the big cores' medians
    // half the little ones'.
    const nlohmann::json bmf = nlohmann::json::parse(fftlog::written("bmf", set));
    std::set<std::string> machines;
    for (const auto& [name, value] : bmf.items())
        machines.insert(name.substr(0, name.find("/b")));
    const std::string cpu = "Cortex-A7 (ARMv7 Processor rev 5 (v7l))";
    EXPECT_EQ(machines,
              (std::set<std::string>{"AMD EPYC 9454P 48-Core Processor", cpu + " [Cortex-A7]",
                                     cpu + " [Cortex-A15]", cpu + " [mixed]"}));
    const auto median = [&](const std::string& name) {
        return bmf[name]["pass_ms"]["value"].get<double>();
    };
    for (const char* size : {"/blockbench/SP/1024K", "/basebench/DP/64K"})
        EXPECT_NEAR(median(cpu + " [Cortex-A15]" + size) / median(cpu + " [Cortex-A7]" + size), 0.5,
                    0.005)
            << size;
    std::set<std::string> gab;
    for (const nlohmann::json& value :
         nlohmann::json::parse(fftlog::written("github-action-benchmark", set)))
        gab.insert(value["name"].get<std::string>());
    EXPECT_EQ(gab.size(), bmf.size());
    EXPECT_EQ(gab.count(cpu + " [mixed]/basebench/SP/1K"), 1u);
}

// kind:NAME selects the runs of one kind of core, whole ("kind:a7" is no
// kind, nor does kind:cortex-a7 take Cortex-A72); kind:mixed those that
// moved between kinds; machine:TEXT a board on every kind.  A side that
// pools a board's kinds says so.
TEST(FftlogKinds, SelectedApartByKind)
{
    const fftlog::RunSet set = setOf({{"FFT-tests.txt", boardOfTwoKinds()}});
    const std::vector<std::pair<std::string, std::vector<int>>> cases = {
        {"kind:cortex-a7", {3, 4}},
        {"kind:Cortex-A15", {5, 6}},
        {"kind:CORTEX A15", {5, 6}},
        {"kind:cortexa15", {5, 6}},
        {"kind:mixed", {7}},
        {"kind:a7", {}},
        {"kind:cortex-a1", {}},
        {"kind:cortex-a7,kind:cortex-a15", {3, 4, 5, 6}},
        {"kind:cortex-a15,program:blockbench", {6}},
        {"machine:cortex-a7", {3, 4, 5, 6, 7}},
        {"machine:6.1.0-1", {3, 4, 5, 6, 7}},
        {"machine:cortex-a7,kind:mixed", {7}},
        {"machine:epyc,kind:cortex-a7", {}},
        {"machine:epyc", {1, 2}},
        {"1-4,kind:cortex-a7", {3, 4}},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(ids(set, fftlog::select(selector(text), set)), want) << text;

    const fftlog::Comparison c =
        fftlog::compare(set, selector("kind:cortex-a7"), selector("kind:cortex-a15"));
    for (const fftlog::CompareRow& row : c.rows)
        EXPECT_NEAR(row.ratio, 0.5, 0.01) << row.row;
    EXPECT_EQ(fftlog::written("table", set, &c).find("pools"), std::string::npos);
    const fftlog::Comparison pooled =
        fftlog::compare(set, selector("machine:cortex-a7"), selector("kind:cortex-a15"));
    EXPECT_NE(fftlog::written("table", set, &pooled)
                  .find("Note: A pools the runs of one board on different kinds of core (m2 "
                        "[Cortex-A7], m2 [Cortex-A15], m2 [mixed]), whose times may differ by the "
                        "kind: narrow it with kind:NAME.\n"),
              std::string::npos)
        << fftlog::written("table", set, &pooled);
}

// By folder, a board's kinds are the folder's name and the kind; machine:
// takes the folder on every kind, and a folder named as another's machine
// is told apart by a number.
TEST(FftlogKinds, ByFolderTheFolderAndTheKind)
{
    Scratch scratch;
    const std::vector<std::string> files = {scratch.path("xu4/FFT-tests.txt"),
                                            scratch.path("xu4 [Cortex-A7]/FFT-tests.txt"),
                                            scratch.path("pi2/FFT-tests.txt")};
    fftlog::RunSet set;
    fftlog::nameByFolder(set, files);
    fftlog::addLog(set, fftlog::parseLog(boardOfTwoKinds()), files[0]);
    fftlog::addLog(set, fftlog::parseLog(sample::logOf(1, 2)), files[1]);
    fftlog::addLog(set, fftlog::parseLog(sample::logOf(1, 2)), files[2]);
    EXPECT_EQ(labels(set), (std::vector<std::string>{"xu4", "xu4 [Cortex-A7]", "xu4 [Cortex-A15]",
                                                     "xu4 [mixed]", "xu4 [Cortex-A7] (2)", "pi2"}));
    EXPECT_EQ(ids(set, fftlog::select(selector("machine:xu4,kind:cortex-a7"), set)),
              (std::vector<int>{3, 4}));
    EXPECT_EQ(ids(set, fftlog::select(selector("machine:pi2"), set)), (std::vector<int>{9}));
    EXPECT_EQ(ids(set, fftlog::select(selector("kind:cortex-a15"), set)), (std::vector<int>{5, 6}));
    const std::string table = fftlog::written("table", set);
    for (const std::string& label : labels(set)) {
        EXPECT_NE(table.find("\n" + label + ": "), std::string::npos) << label << "\n" << table;
    }
}

// ------------------------------------------------------- JSON and CSV

TEST(FftlogJson, RunsAndComparisonAsOneDocument)
{
    const sample::Run r0 = evenRun(0);
    const fftlog::RunSet set =
        setOf({{"a.txt", logOf({r0, evenRun(1)})}, {"b\xff.txt", logOf({halved(r0)})}});
    const fftlog::Comparison cmp = fftlog::compare(set, selector("1"), selector("file:b\xff.txt"));
    const nlohmann::json doc = nlohmann::json::parse(fftlog::written("json", set, &cmp));
    ASSERT_EQ(doc["runs"].size(), 3u);
    EXPECT_EQ(doc["files"][0], "a.txt");
    const nlohmann::json& run = doc["runs"][2];
    EXPECT_EQ(run["run"], 3);
    EXPECT_EQ(run["number_in_file"], 1);
    EXPECT_EQ(run["machine"], "m1");
    EXPECT_EQ(run["program"], "basebench");
    EXPECT_EQ(run["precisions"]["DP"]["ms"][6][1].get<double>(), r0.ms[6][4] / 2);
    EXPECT_EQ(run["checks_ok"], true);
    EXPECT_EQ(doc["comparison"]["alpha"], 0.01);
    EXPECT_EQ(doc["comparison"]["b"]["runs"], nlohmann::json::array({3}));
    const nlohmann::json& rows = doc["comparison"]["rows"];
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(logformat::sizeCount * logformat::precisions));
    EXPECT_EQ(rows[rows.size() - 1]["ratio_b_a"], 0.5);
    EXPECT_EQ(rows[rows.size() - 1]["finding"], "too few passes");
    EXPECT_EQ(doc["comparison"]["geometric_mean_ratio"]["SP"].get<double>(), 0.5);
}

// A log of many damaged runs: the document keeps a bounded number of
// warnings and counts the others.
TEST(FftlogJson, WarningsBeyondTheBoundAreCounted)
{
    const std::string clean = sample::logText(sample::makeRun(0));
    const std::string headerOnly = clean.substr(0, clean.find(logformat::sizeHeading));
    std::string text = clean;
    for (std::size_t i = 0; i < fftlog::warningsKept + 5; ++i)
        text += headerOnly;
    const fftlog::RunSet set = setOf({{"FFT-tests.txt", text}});
    EXPECT_EQ(set.warnings.size(), fftlog::warningsKept);
    const nlohmann::json doc = nlohmann::json::parse(fftlog::written("json", set));
    ASSERT_EQ(doc["warnings"].size(), fftlog::warningsKept);
    EXPECT_EQ(doc["warnings"].back()["run"], fftlog::warningsKept + 1);
    EXPECT_EQ(doc["warnings_left_out"], 5);
}

TEST(FftlogCsv, FieldsASpreadsheetWouldTakeForFormulasAreDefused)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"AMD EPYC", "AMD EPYC"},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1", "\"'+1\""},
        {"-2+3", "\"'-2+3\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tx", "\"'\tx\""},
        {"a,b", "\"a,b\""},
        {"a=b", "a=b"},
        {"", ""},
    };
    for (const auto& [field, want] : cases)
        EXPECT_EQ(fftlog::csvField(field), want) << field;
    // In the rows: a CPU name from the log that starts with '='.
    sample::Run run = sample::makeRun(0);
    run.cpuinfo = "model name\t: =cmd|' /C calc'!A0\n";
    const std::string csv = fftlog::written("csv", setOf({{"-x.txt", sample::logText(run)}}));
    EXPECT_NE(csv.find(",\"'=cmd|' /C calc'!A0\","), std::string::npos) << lines(csv)[1];
    EXPECT_NE(csv.find(",\"'-x.txt\","), std::string::npos) << lines(csv)[1];
}

// Valid UTF-8 goes out as it is; bytes that are not, and control characters,
// become '?'.
TEST(FftlogText, ValidUtf8IsKeptInEveryFormat)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80", "Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80"},
        {"Caf\xc3", "Caf?"},                 // cut short
        {"\xa9x", "?x"},                     // a stray continuation byte
        {"\xc0\xaf", "??"},                  // overlong
        {"\xed\xa0\x80", "???"},             // a surrogate
        {"\xf4\x90\x80\x80", "????"},        // beyond U+10FFFF
        {"\x1b[31m\x7f\xc2\x9b", "?[31m??"}, // C0, DEL and C1 controls
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(fftlog::printable(text), want) << text;
    EXPECT_EQ(fftlog::validUtf8("a\tCaf\xc3\xa9\xff"), "a\tCaf\xc3\xa9?");
    EXPECT_EQ(fftlog::clip("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 4), "\xc3\xa9...");

    const std::string cafe = "Caf\xc3\xa9 Processor";
    sample::Run run = sample::makeRun(0);
    run.cpuinfo = "model name\t: " + cafe + "\xff\n";
    const std::string file = "caf\xc3\xa9.txt";
    const fftlog::RunSet set = setOf({{file, logOf({run, sample::makeRun(3)})}});
    ASSERT_EQ(set.entries.size(), 2u);
    EXPECT_EQ(set.entries[0].run.cpu, cafe + "?");

    // The table's columns line up in characters, not bytes.
    const std::vector<std::string> table = lines(fftlog::written("table", set, nullptr, true));
    ASSERT_GE(table.size(), 4u);
    EXPECT_NE(table[2].find(cafe + "?"), std::string::npos) << table[2];
    EXPECT_EQ(fftlog::textWidth(table[2].substr(0, table[2].rfind(" ok"))),
              fftlog::textWidth(table[3].substr(0, table[3].rfind(" ok"))))
        << table[2] << "\n"
        << table[3];
    EXPECT_NE(lines(fftlog::written("csv", set))[1].find("," + cafe + "?,"), std::string::npos);
    const nlohmann::json doc = nlohmann::json::parse(fftlog::written("json", set));
    EXPECT_EQ(doc["runs"][0]["cpu"], cafe + "?");
    EXPECT_EQ(doc["files"][0], file);
    const fftlog::Comparison cmp = fftlog::compare(set, selector("file:" + file), selector("2"));
    EXPECT_EQ(
        lines(fftlog::written("table", set, &cmp))[0].rfind("A: file:" + file + ": 2 runs", 0), 0u)
        << lines(fftlog::written("table", set, &cmp))[0];
}

// The names of machines: cut in the middle to a width, and where two meet,
// the later told apart by the first number that meets no other name.
TEST(FftlogText, NamesMadeDistinct)
{
    const std::size_t any = static_cast<std::size_t>(-1);
    struct Case {
        std::vector<std::string> names;
        std::size_t width;
        std::vector<std::string> made;
    };
    const std::vector<Case> cases = {
        {{"pi", "pi2", "pi"}, any, {"pi", "pi2", "pi (2)"}},
        {{"a", "a", "a (2)"}, any, {"a", "a (3)", "a (2)"}},
        {{"board-a-long", "board-b-long", "pi"}, 7, {"bo...ng", "boa (2)", "pi"}},
        {{"long-name-a", "long-name-b"}, 8, {"lon...-a", "lon...-b"}},
        {{"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9x"}, 5, {"\xc3\xa9...x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fftlog::distinct(c.names, c.width), c.made) << c.names[0];
}

// ------------------------------------------------------------ command line

TEST(FftlogCli, ManyLogsAndCompare)
{
    Scratch scratch;
    const sample::Run r0 = evenRun(0);
    const sample::Run r2 = evenRun(6);
    writeFile(scratch.path("a.txt"), logOf({r0, r2}));
    writeFile(scratch.path("b.txt"), logOf({halved(r0), halved(r2)}));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* outHas;
        const char* errHas;
    };
    const std::vector<Case> cases = {
        {"two logs", {"a.txt", "b.txt", "--wide"}, 0, "b.txt:", ""},
        {"compare",
         {"a.txt", "b.txt", "--compare", "file:a.txt", "file:b.txt"},
         0,
         "1024K  DP",
         ""},
        {"compare csv",
         {"--compare", "1-2", "3-4", "--csv", "a.txt", "b.txt"},
         0,
         "1024,DP,6,6,",
         ""},
        {"compare json",
         {"--compare", "1-2", "3-4", "--json", "a.txt", "b.txt"},
         0,
         "\"comparison\"",
         ""},
        {"json", {"--json", "a.txt"}, 0, "\"runs\"", ""},
        {"bad selector", {"--compare", "1-x", "2", "a.txt"}, 2, "", "--compare A: '1-x'"},
        {"side selects nothing",
         {"--compare", "1", "program:unknown", "a.txt"},
         1,
         "",
         "--compare B: 'program:unknown' selects no run"},
        {"one side given", {"--compare", "1"}, 2, "", "--compare"},
        {"csv and json", {"--csv", "--json", "a.txt"}, 2, "", "excludes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {FFTLOG_EXE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const Outcome r = runTool(scratch.dir(), argv, true);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
    }

    // Machines named by the folder of their log.
    const Outcome byFolder =
        runTool(scratch.dir(), {FFTLOG_EXE, "--machine-by-folder", "a.txt"}, true);
    EXPECT_EQ(byFolder.status, 0) << byFolder.err;
    const std::string folder = std::filesystem::path(scratch.dir()).filename().string();
    EXPECT_NE(byFolder.out.find("\n" + folder + ": "), std::string::npos) << byFolder.out;
    // Two folders of one name: two machines, each named by as much of its
    // path as tells them apart.
    for (const char* dir : {"a", "a/pi", "b", "b/pi"})
        ASSERT_EQ(mkdir(scratch.path(dir).c_str(), 0755), 0);
    writeFile(scratch.path("a/pi/FFT-tests.txt"), logOf({r0}));
    writeFile(scratch.path("b/pi/FFT-tests.txt"), logOf({r2}));
    const Outcome twoPis = runTool(
        scratch.dir(),
        {FFTLOG_EXE, "--machine-by-folder", "a/pi/FFT-tests.txt", "b/pi/FFT-tests.txt"}, true);
    EXPECT_EQ(twoPis.status, 0) << twoPis.err;
    EXPECT_NE(twoPis.out.find("\na/pi: "), std::string::npos) << twoPis.out;
    EXPECT_NE(twoPis.out.find("\nb/pi: "), std::string::npos) << twoPis.out;

    // The comparison chart, written beside the text.
    const Outcome chart = runTool(
        scratch.dir(),
        {FFTLOG_EXE, "a.txt", "b.txt", "--compare", "1-2", "3-4", "--svg", "ratio.svg"}, true);
    EXPECT_EQ(chart.status, 0) << chart.err;
    EXPECT_NE(readFile(scratch.path("ratio.svg")).find("data-finding=\"clear\""),
              std::string::npos);
}

} // namespace
