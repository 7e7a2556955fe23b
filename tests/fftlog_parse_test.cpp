// The results log reader: logs that the built programs wrote, damaged
// logs, what it takes from each run, and the figures derived from a run.
#include "fftlog/figures.hpp"
#include "fftlog/read/cpuname.hpp"
#include "fftlog/read/reader.hpp"
#include "fftlog_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace fftlog_test;
using namespace std::string_literals;

std::vector<int> runNumbers(const fftlog::Log& log)
{
    std::vector<int> v;
    for (const fftlog::Run& r : log.runs)
        v.push_back(r.number);
    return v;
}

// ---------------------------------------------- logs the programs wrote

struct Program {
    const char* version;
    const char* name;
};

// The run of each program that the test session made (runs.hpp), its log
// appended after the other's; every figure the reader took from the log
// must be what the program printed on its console.
TEST(FftlogEndToEnd, ReadsEveryRunThatTheProgramsWrote)
{
    std::vector<Program> programs = {{logformat::basebenchVersion, "basebench"}};
#ifdef FFTBENCH_BLOCKBENCH
    programs.push_back({logformat::blockbenchVersion, "blockbench"});
#endif
    Scratch scratch;
    ASSERT_FALSE(scratch.dir().empty());
    std::vector<std::pair<const Program*, std::string>> consoles;
    std::string text;
    for (const Program& p : programs) {
        const testing_support::MadeRun r = testing_support::madeRun(p.name);
        ASSERT_TRUE(r.found) << testing_support::noRun(p.name);
        ASSERT_EQ(r.status, 0) << p.name;
        consoles.emplace_back(&p, r.console);
        text += r.log;
    }
    writeFile(scratch.path("FFT-tests.txt"), text);

    const fftlog::Log log = fftlog::parseLog(readFile(scratch.path("FFT-tests.txt")));
    EXPECT_TRUE(log.warnings.empty());
    ASSERT_EQ(log.runs.size(), consoles.size());
    for (std::size_t i = 0; i < consoles.size(); ++i) {
        const fftlog::Run& run = log.runs[i];
        const Program& program = *consoles[i].first;
        const std::string& console = consoles[i].second;
        SCOPED_TRACE("run " + std::to_string(i + 1) + " " + program.name);
        EXPECT_EQ(run.number, static_cast<int>(i + 1));
        EXPECT_EQ(run.version, program.version);
        EXPECT_EQ(run.program, program.name);
        EXPECT_EQ(run.cpu, fftlog::cpuName(between(console, logformat::cpuinfoHeading,
                                                   "\n"s + logformat::versionHeading)));
        EXPECT_EQ(run.kernel, fftlog::kernelLine(between(console, logformat::versionHeading,
                                                         "\n\n"s + logformat::rule)));
        EXPECT_NE(run.kernel, "unknown");
        EXPECT_EQ(run.startDate,
                  between(console, std::string("Version ") + program.version + " ", "\n"));

        const std::vector<std::string> report =
            lines(console.substr(console.find(logformat::sizeHeading)));
        // Two headings, the rows, a blank line and the check heading, the two
        // check lines, a blank line and the end.
        const std::size_t checks = 2 + logformat::sizeCount + 2;
        ASSERT_GE(report.size(), checks + 4);
        for (int r = 0; r < logformat::sizeCount; ++r)
            EXPECT_EQ(rowText(run, r), report[static_cast<std::size_t>(2 + r)]);
        EXPECT_EQ("       " + run.check[fftlog::SP].line, report[checks]);
        EXPECT_EQ("       " + run.check[fftlog::DP].line, report[checks + 1]);
        EXPECT_EQ(logformat::endPrefix + run.endDate, report[checks + 3]);
        EXPECT_TRUE(fftlog::verdict(run).ok);
    }

    // The program on the same log: a table line per run and one naming the
    // machine (a note on noisy runs may come between), nothing on stderr.
    const Outcome table = run(scratch.dir(), {FFTLOG_EXE});
    EXPECT_EQ(table.status, 0);
    EXPECT_EQ(table.err, "");
    std::size_t runLines = 0;
    std::size_t machineLines = 0;
    for (const std::string& line : lines(table.out)) {
        const std::size_t first = line.find_first_not_of(' ');
        runLines += first < line.size() && std::isdigit(static_cast<unsigned char>(line[first]));
        machineLines += line.rfind("m1: ", 0) == 0;
    }
    EXPECT_EQ(runLines, consoles.size()) << table.out;
    EXPECT_EQ(machineLines, 1u) << table.out;
}

// A program wrong in the second SP pass at 16K: the verdict line it wrote
// after its report makes the run bad, and names the size, precision and pass.
// The console's output sent into the log as well ("basebench | tee -a
// FFT-tests.txt"): the log holds the log's and the console's texts of the
// run interleaved, and the run is read once, with one note.
TEST(FftlogEndToEnd, AConsoleCopyThroughTeeIsReadOnce)
{
    Scratch scratch;
    std::vector<std::string> argv = {"sh", "-c", "\"$@\" | tee -a FFT-tests.txt", "sh"};
    // The stand-in, whose frame writes the log and the console as the programs
    // do, at the cost of no transform.
    for (const std::string& word : testing_support::programWords(FFTBENCH_STANDINBENCH))
        argv.push_back(word);
    const Outcome r = run(scratch.dir(), argv, Where::host);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = readFile(scratch.path("FFT-tests.txt"));
    const fftlog::Log log = fftlog::parseLog(text);
    EXPECT_TRUE(log.warnings.empty());
    ASSERT_EQ(log.runs.size(), 1u);
    ASSERT_EQ(log.notes.size(), 1u);
    EXPECT_EQ(log.notes[0].line, lineOf(text, "From File /proc/cpuinfo"));
    const std::vector<std::string> report = lines(r.out.substr(r.out.find(logformat::sizeHeading)));
    ASSERT_GE(report.size(), 2u + logformat::sizeCount);
    for (int row = 0; row < logformat::sizeCount; ++row)
        EXPECT_EQ(rowText(log.runs[0], row), report[static_cast<std::size_t>(2 + row)]);

    const Outcome table = run(scratch.dir(), {FFTLOG_EXE});
    EXPECT_EQ(table.status, 0);
    EXPECT_EQ(table.err, "fftlog: FFT-tests.txt:" + std::to_string(log.notes[0].line) +
                             ": run 1: the console's copy of the run is in the log too (tee -a?); "
                             "read once\n");
}

TEST(FftlogEndToEnd, AProgramsVerdictLineMakesItsRunBad)
{
    const testing_support::MadeRun r = testing_support::madeRun("wrongbench");
    ASSERT_TRUE(r.found) << testing_support::noRun("wrongbench");
    ASSERT_EQ(r.status, 3);
    const fftlog::Log log = fftlog::parseLog(r.log);
    EXPECT_TRUE(log.warnings.empty());
    ASSERT_EQ(log.runs.size(), 1u);
    const fftlog::Verdict v = fftlog::verdict(log.runs[0]);
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.problems, std::vector<std::string>{"16K SP pass 2"});
}

// ------------------------------------------------------------ damaged logs

struct Expected {
    int run;
    std::string what; // part of the warning text
    std::size_t line; // 0: not checked
};

struct DamageCase {
    std::string name;
    std::string text;
    std::vector<int> runs; // numbers of the runs read
    std::vector<Expected> warnings;
    std::vector<std::string> cpus = {}; // of the runs read; empty: not checked
    std::vector<Expected> notes = {};
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

std::vector<DamageCase> damageCases()
{
    const std::string r0 = runText(0);
    const std::string r1 = runText(1);
    const std::string r2 = runText(2);
    const std::string r4 = runText(4);
    std::vector<DamageCase> cases;

    cases.push_back({"clean", r0 + r1 + r2, {1, 2, 3}, {}});
    cases.push_back({"empty file", "", {}, {}});
    cases.push_back({"CRLF line ends", crlf(r0 + r1 + r2), {1, 2, 3}, {}});
    {
        // The console's text of run 2 came in through "tee -a": read once,
        // with a note at its cpuinfo heading.
        const std::string tee = teeText(sample::makeRun(1));
        const std::string text = r0 + tee + r2;
        const Expected note{2, "the console's copy of the run is in the log too",
                            lineAfter(r0) + lineOf(tee, "From File /proc/cpuinfo") - 1};
        cases.push_back({"a console copy through tee -a", text, {1, 2, 3}, {}, {}, {note}});
        cases.push_back(
            {"a console copy through tee -a, CRLF", crlf(text), {1, 2, 3}, {}, {}, {note}});
        // tee stopped inside the console's copy of the report: the log's
        // own report is whole.
        const std::string cut = tee.substr(0, tee.rfind("  256"));
        cases.push_back(
            {"a console copy cut short in its report", r0 + cut + r2, {1, 2, 3}, {}, {}, {note}});
        // The console's header is not this run's: the log's report is
        // damaged, not a copy.
        const std::string other = replaced(tee,
                                           "\n\n" + std::string(logformat::rule) + "\n  " +
                                               sample::makeRun(1).title + sample::makeRun(1).start,
                                           "\n\n" + std::string(logformat::rule) + "\n  " +
                                               sample::makeRun(1).title + sample::makeRun(2).start);
        cases.push_back({"a console header of another run",
                         r0 + other + r2,
                         {1, 3},
                         {{2, "garbled console copy of the header", 0}}});
    }

    {
        const std::string text = r0 + headerOnly(r1) + r2;
        cases.push_back(
            {"run stopped after its header",
             text,
             {1, 3},
             {{2, "cut short after the header: no report", lineAfter(r0 + headerOnly(r1))}}});
    }
    {
        const std::string cut = r2.substr(0, r2.find("  256") + 23);
        cases.push_back({"file ends inside a report row",
                         r0 + r1 + cut,
                         {1, 2},
                         {{3, "cut short in the report", 0}}});
    }
    {
        const std::string row = r1.substr(r1.find("\n   64") + 1, 65);
        std::string bad = row;
        bad.back() = 'x';
        const std::string text = r0 + replaced(r1, row, bad) + r2;
        cases.push_back(
            {"garbled row", text, {1, 3}, {{2, "garbled report row 64K", lineOf(text, bad)}}});
    }
    {
        // One byte lost: the row still holds six numbers, but not in the
        // program's columns.
        const std::string row = r1.substr(r1.find("\n  512") + 1, 65);
        const std::string text = r0 + replaced(r1, row, row.substr(0, 6) + row.substr(7)) + r2;
        cases.push_back(
            {"row with a byte lost",
             text,
             {1, 3},
             {{2, "garbled report row 512K", lineOf(text, row.substr(0, 6) + row.substr(7))}}});
    }
    {
        // A line for each size and precision at most: one more is not the
        // program's.
        sample::Run many = sample::makeRun(1);
        for (int k = 0; k <= 2 * logformat::sizeCount; ++k)
            many.verdict +=
                sample::verdictLine(logformat::sizeK(k % logformat::sizeCount),
                                    k < logformat::sizeCount ? "SP" : "DP", 1, 0.5, 1e-3, 1e-9);
        const std::string text = r0 + sample::logText(many) + r2;
        cases.push_back({"more verdict lines than sizes and precisions",
                         text,
                         {1, 3},
                         {{2, "garbled verdict line",
                           lineAfter(r0) + lineOf(sample::logText(many), "Check outside") +
                               2 * logformat::sizeCount - 1}}});
    }
    {
        const std::string text = r0 + replaced(r1, "e-23", "e-2#") + r2;
        cases.push_back({"garbled check line",
                         text,
                         {1, 3},
                         {{2, "garbled DP check line", lineOf(text, "e-2#")}}});
    }
    {
        const std::string text = r0 + replaced(r1, "Mon Dec 21", "Mon Dex 21") + r2;
        cases.push_back({"garbled date in the header",
                         text,
                         {1, 3},
                         {{2, "garbled header line", lineOf(text, "Dex")}}});
    }
    {
        // The 1024 bytes of cpuinfo end inside the line that names the CPU.
        std::string cpu(1000, 'x');
        for (std::size_t i = 60; i < cpu.size(); i += 61)
            cpu[i] = '\n';
        cpu += "\nmodel name\t: ARMv7 Processor rev";
        cpu = cpu.substr(0, 1024);
        cases.push_back({"host text cut inside a line",
                         withCpuinfo(2, cpu, "Linux version 5\n") + r1,
                         {1, 2},
                         {},
                         {"ARMv7 Proc", "AMD EPYC 9454P 48-Core Processor"}});
    }
    {
        const std::string cut = r2.substr(0, 200);
        cases.push_back({"file ends inside the host details",
                         r0 + r1 + cut,
                         {1, 2},
                         {{3, "cut short in the host details", lineAfter(r0 + r1)}}});
    }
    {
        // One machine's log lost its last newlines; the next machine's log
        // follows at once.
        const std::string first = r0.substr(0, r0.size() - 2);
        cases.push_back(
            {"several machines pasted together",
             first + r2 + r4 + r1,
             {1, 2, 3, 4},
             {},
             {"AMD EPYC 9454P 48-Core Processor", "Cortex-A7 (ARMv7 Processor rev 5 (v7l))",
              "Cortex-A7 (sun7i)", "AMD EPYC 9454P 48-Core Processor"}});
    }
    {
        // A log cut inside a row, the next log pasted straight after it.
        const std::string cut = r1.substr(0, r1.find("  128") + 17);
        const std::string text = r0 + cut + r2;
        cases.push_back(
            {"next log pasted onto a cut row",
             text,
             {1, 3},
             {{2, "garbled report row 128K", lineAfter(r0 + cut.substr(0, cut.rfind('\n') + 1))}}});
    }
    {
        const std::string cut = r1.substr(0, r1.find("cpu MHz"));
        cases.push_back({"run cut in its host details, next run pasted on",
                         r0 + cut + r2,
                         {1, 3},
                         {{2, "cut short in the host details", lineAfter(r0)}}});
    }
    {
        // More text between a run's start and the next than the reader
        // holds: the start it let go of is named all the same, at its line.
        std::string junk;
        for (int k = 0; k < 600; ++k)
            junk += "not a line of the program's, but of something that wrote here\n";
        const std::string cut = r1.substr(0, r1.find("cpu MHz"));
        cases.push_back({"run cut in its host details, much text to the next run",
                         r0 + cut + junk + r2,
                         {1, 3},
                         {{2, "cut short in the host details: no header", lineAfter(r0)}}});
        // Its header damaged, its report far below: the report is that
        // run's, not one that follows no header.
        const std::string damaged = replaced(r1, "Benchmark Version", "Benchmark Versiom");
        const std::size_t report = damaged.find(logformat::sizeHeading);
        cases.push_back({"damaged header far above its report",
                         r0 + damaged.substr(0, report) + junk + damaged.substr(report) + r2,
                         {1, 3},
                         {{2, "cut short in the host details: no header", lineAfter(r0)}}});
        // A bare header at the end of the file: no host details, no report.
        const std::size_t header = r1.find(logformat::rule, 1);
        cases.push_back({"bare header at the end of the file",
                         r0 + headerOnly(r1).substr(header),
                         {1},
                         {{2, "cut short after the header: no report", 0}}});
    }
    cases.push_back({"empty host texts at the start of the file",
                     withCpuinfo(0, "", "") + r1,
                     {1, 2},
                     {},
                     {"unknown", "AMD EPYC 9454P 48-Core Processor"}});
    cases.push_back({"failure messages as host texts",
                     withCpuinfo(0, " Cannot open /proc/cpuinfo\n", "") +
                         withCpuinfo(1, " No data read from /proc/cpuinfo\n",
                                     " No data read from /proc/version\n"),
                     {1, 2},
                     {},
                     {"unknown", "unknown"}});
    {
        // A cpuinfo text holding a rule, a header and the version heading.
        const std::string odd = std::string("model name\t: Odd CPU\n") + sample::rule + "\n  " +
                                sample::baseTitle + "Mon Dec 21 08:50:14 2026\n\n" +
                                logformat::versionHeading + "x\n"s + sample::rule +
                                "\nflags\t: x\n";
        cases.push_back({"host text holding a rule and a header",
                         r0 + withCpuinfo(1, odd, "Linux\n") + r2,
                         {1, 2, 3},
                         {},
                         {"AMD EPYC 9454P 48-Core Processor", "Odd CPU",
                          "Cortex-A7 (ARMv7 Processor rev 5 (v7l))"}});
    }
    {
        // The same in the version text, which may hold anything too.
        const std::string odd = std::string("Linux version 6.1\n") + sample::rule + "\n  " +
                                sample::baseTitle + "Mon Dec 21 08:50:14 2026\n";
        cases.push_back({"version text holding a rule, a blank line and a header",
                         r0 + withCpuinfo(1, "model name\t: Odd CPU\n", odd) + r2,
                         {1, 2, 3},
                         {},
                         {"AMD EPYC 9454P 48-Core Processor", "Odd CPU",
                          "Cortex-A7 (ARMv7 Processor rev 5 (v7l))"}});
    }
    cases.push_back(
        {"notes before and after the runs", "my notes\n\n" + r0 + r1 + "more notes\n", {1, 2}, {}});
    {
        // Two runs started at once, each writing its header first and its
        // report last: the second header takes the first report, and the
        // second report follows no header of its own.
        const std::string h0 = headerOnly(r0);
        const std::string h1 = headerOnly(r1);
        const std::string text = h0 + h1 + reportOnly(r0) + reportOnly(r1) + r2;
        cases.push_back({"two runs at once",
                         text,
                         {2, 4},
                         {{1, "cut short after the header: no report", lineAfter(h0)},
                          {3, "a report that follows no header of its own",
                           lineAfter(h0 + h1 + reportOnly(r0))}}});
    }
    {
        sample::Run bad = sample::makeRun(1);
        bad.verdict = sample::verdictLine(16, "DP", 2, 0.5, 1e-3, 1e-9);
        const std::string text = r0 + replaced(sample::logText(bad), "pass 2", "pass 4") + r2;
        cases.push_back({"garbled verdict line",
                         text,
                         {1, 3},
                         {{2, "garbled verdict line", lineOf(text, "pass 4")}}});
    }
    {
        // A line far longer than any line of a run, then a run pasted onto
        // its end.
        const std::string text = r0 + std::string(100000, 'x') + r1 + std::string(70000, '#');
        cases.push_back({"a very long line", text, {1, 2}, {}});
    }
    {
        // Each run's version heading damaged: no host details can be found,
        // however many runs there are.
        std::string text;
        std::vector<Expected> warnings;
        for (int i = 0; i < 50; ++i) {
            const std::string run = replaced(runText(i), "/proc/version", "/proc/versiom");
            warnings.push_back({i + 1, "host details missing or damaged",
                                lineAfter(text) + lineOf(run, "Benchmark Version") - 1});
            text += run;
        }
        cases.push_back({"damaged version heading in every run", text, {}, warnings});
    }
    return cases;
}

class DamagedLog : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedLog, ReadsEveryCompleteRunAndNamesTheOthers)
{
    const DamageCase& c = GetParam();
    const fftlog::Log log = fftlog::parseLog(c.text);
    EXPECT_EQ(runNumbers(log), c.runs);
    ASSERT_EQ(log.warnings.size(), c.warnings.size());
    for (std::size_t i = 0; i < c.warnings.size(); ++i) {
        EXPECT_EQ(log.warnings[i].run, c.warnings[i].run);
        EXPECT_NE(log.warnings[i].what.find(c.warnings[i].what), std::string::npos)
            << log.warnings[i].what;
        if (c.warnings[i].line != 0) {
            EXPECT_EQ(log.warnings[i].line, c.warnings[i].line);
        }
    }
    EXPECT_EQ(log.runsFound, static_cast<int>(c.runs.size() + c.warnings.size()));
    ASSERT_EQ(log.notes.size(), c.notes.size());
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
        EXPECT_EQ(log.notes[i].run, c.notes[i].run);
        EXPECT_NE(log.notes[i].what.find(c.notes[i].what), std::string::npos) << log.notes[i].what;
        EXPECT_EQ(log.notes[i].line, c.notes[i].line);
    }
    if (!c.cpus.empty()) {
        std::vector<std::string> cpus;
        for (const fftlog::Run& r : log.runs)
            cpus.push_back(r.cpu);
        EXPECT_EQ(cpus, c.cpus);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedLog, ::testing::ValuesIn(damageCases()),
                         [](const ::testing::TestParamInfo<DamageCase>& tested) {
                             std::string name;
                             for (const char ch : tested.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// What the reader takes from a run: the values of a CRLF log equal those of
// the same log with LF, and the host texts and CPUs of pasted machines stay
// with their own runs.
TEST(FftlogRead, TakesTheFiguresAndHostOfEachRun)
{
    const std::string text = runText(0) + runText(3) + runText(4);
    const fftlog::Log lf = fftlog::parseLog(text);
    const fftlog::Log crlfLog = fftlog::parseLog(crlf(text));
    ASSERT_EQ(lf.runs.size(), 3u);
    ASSERT_EQ(crlfLog.runs.size(), 3u);
    const char* cpus[] = {"AMD EPYC 9454P 48-Core Processor",
                          "Cortex-A7 (ARMv7 Processor rev 5 (v7l))", "Cortex-A7 (sun7i)"};
    const char* programs[] = {"basebench", "blockbench", "basebench"};
    const int seeds[] = {0, 3, 4};
    for (std::size_t i = 0; i < 3; ++i) {
        const fftlog::Run& a = lf.runs[i];
        const fftlog::Run& b = crlfLog.runs[i];
        const sample::Run want = sample::makeRun(seeds[i]);
        EXPECT_EQ(a.cpu, cpus[i]);
        EXPECT_EQ(a.program, programs[i]);
        EXPECT_EQ(a.kernel, fftlog::kernelLine(want.versionText));
        EXPECT_EQ(a.kernel.rfind("Linux version 6.1.0-", 0), 0u) << a.kernel;
        EXPECT_EQ(a.startDate, want.start);
        EXPECT_EQ(a.endDate, want.end);
        EXPECT_EQ(a.check[fftlog::SP].line, want.checkSP);
        EXPECT_EQ(a.check[fftlog::DP].line, want.checkDP);
        for (int r = 0; r < logformat::sizeCount; ++r) {
            EXPECT_EQ(rowText(a, r), rowText(b, r));
            char row[128];
            const auto& ms = want.ms[r];
            logformat::printRow(row, sizeof row, 1 << r, ms);
            EXPECT_EQ(rowText(a, r), row);
        }
        EXPECT_EQ(a.cpu, b.cpu);
        EXPECT_EQ(a.kernel, b.kernel);
        EXPECT_EQ(a.check[fftlog::DP].line, b.check[fftlog::DP].line);
    }
}

// The program's verdict lines after the "End at" line: each pass outside the
// limits that the program names makes the run bad, also where the check lines
// at 1024K are good.
// The dates the programs write past asctime's 24 characters (a year of
// five or more digits, or a minus) and "Unknown date" (a clock outside
// localtime's range): the run is read, its dates shown as the log gives
// them; a year of fewer than four digits is one cut short.
TEST(FftlogRead, DatesOfAnyYearOrUnknown)
{
    struct Case {
        const char* date;
        const char* shown; // nullptr: the run is not read
    };
    const Case cases[] = {
        {"Mon Dec 21 08:50:14 2026", "2026-12-21 08:50:14"},
        {"Sat Jan  1 00:00:00 10000", "10000-01-01 00:00:00"},
        {"Mon Jan  2 03:04:05 2147483647", "2147483647-01-02 03:04:05"},
        {"Mon Jan  2 03:04:05 -2147481748", "-2147481748-01-02 03:04:05"},
        {"Unknown date", "Unknown date"},
        {"Mon Dec 21 08:50:14 202", nullptr},
        {"Mon Dec 21 08:50:14 21474836470", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        sample::Run run = sample::makeRun(0);
        run.start = c.date;
        run.end = c.date;
        const fftlog::Log log = fftlog::parseLog(sample::logText(run));
        EXPECT_EQ(log.runs.size(), c.shown != nullptr ? 1u : 0u);
        if (c.shown != nullptr && log.runs.size() == 1) {
            EXPECT_EQ(fftlog::figuresOf(log.runs[0]).start, c.shown);
            EXPECT_EQ(fftlog::figuresOf(log.runs[0]).end, c.shown);
        }
    }
}

TEST(FftlogRead, TheProgramsVerdictLines)
{
    sample::Run bad = sample::makeRun(1);
    bad.verdict = sample::verdictLine(16, "DP", 2, 0.5, 1e-3, 1e-9) +
                  sample::verdictLine(1024, "SP", 1, std::nan(""), 1.0, 1.0);
    const std::string text = sample::logText(bad);
    // A log edited by hand: the verdict lines after a condition line, or
    // between two.
    const std::string clock = " Clock below its top: 600 MHz of 1500 MHz at every size; governor "
                              "powersave, limit 1500 MHz\n";
    const std::string busy = " Other work: off the processor for 5.0 % of the sweep, 40 "
                             "involuntary switches\n";
    const std::string first = sample::verdictLine(16, "DP", 2, 0.5, 1e-3, 1e-9);
    sample::Run after = bad;
    after.verdict = "";
    after.conditions = clock + bad.verdict;
    sample::Run between = after;
    between.conditions = clock + first + busy + bad.verdict.substr(first.size());
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"alone", text},
        {"CRLF", crlf(text)},
        {"between good runs", runText(0) + text + runText(2)},
        {"at the end of the file", text.substr(0, text.size() - 1)},
        {"after a condition line", sample::logText(after) + runText(2)},
        {"between condition lines", runText(0) + sample::logText(between)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fftlog::Log log = fftlog::parseLog(c.text);
        EXPECT_TRUE(log.warnings.empty());
        const auto found = std::find_if(log.runs.begin(), log.runs.end(), [](const fftlog::Run& r) {
            return !r.failedChecks.empty();
        });
        ASSERT_NE(found, log.runs.end());
        ASSERT_EQ(found->failedChecks.size(), 2u);
        const fftlog::FailedCheck& f = found->failedChecks[0];
        EXPECT_EQ(f.sizeK, 16);
        EXPECT_EQ(f.precision, fftlog::DP);
        EXPECT_EQ(f.pass, 2);
        EXPECT_EQ(f.square, 0.5);
        EXPECT_EQ(f.maximum, 1e-3);
        EXPECT_EQ(f.average, 1e-9);
        EXPECT_TRUE(std::isnan(found->failedChecks[1].square));
        const fftlog::Verdict v = fftlog::verdict(*found);
        EXPECT_FALSE(v.ok);
        EXPECT_EQ(v.problems, (std::vector<std::string>{"16K DP pass 2", "1024K SP pass 1"}));
        for (const fftlog::Run& r : log.runs)
            EXPECT_EQ(fftlog::verdict(r).ok, &r != &*found);
    }
}

// A verdict line after a run's closing blank line belongs to no report: it
// is named, never dropped in silence, and no run is left out for it.
TEST(FftlogRead, ACheckLineInNoRunsReportIsNamed)
{
    const std::string check = sample::verdictLine(1024, "SP", 2, 0.9, 3e-2, 4e-11);
    struct Case {
        const char* name;
        std::string text;
        std::size_t runs;
    };
    const std::vector<Case> cases = {
        {"between two runs", runText(0) + check + runText(1), 2},
        {"after the last run", runText(0) + runText(1) + check, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fftlog::Log log = fftlog::parseLog(c.text);
        EXPECT_TRUE(log.warnings.empty());
        ASSERT_EQ(log.runs.size(), c.runs);
        ASSERT_EQ(log.notes.size(), 1u);
        EXPECT_EQ(log.notes[0].line, lineOf(c.text, check.substr(0, check.size() - 1)));
        EXPECT_NE(log.notes[0].what.find("counted for no run"), std::string::npos);
    }
}

// The program's condition lines after its verdict lines: read with the run,
// one of each kind at most, in their order; the console's copy of them
// (tee) is read once.
TEST(FftlogRead, TheProgramsConditionLines)
{
    sample::Run slow = sample::makeRun(1);
    slow.verdict = sample::verdictLine(16, "DP", 2, 0.5, 1e-3, 1e-9);
    slow.conditions = " Clock below its top: 600 MHz of 1500 MHz at 1K-4K SP; governor ondemand, "
                      "limit 1500 MHz\n"
                      " Other work: off the processor for 5.0 % of the sweep, 40 involuntary "
                      "switches\n";
    const std::string text = sample::logText(slow);
    struct Case {
        const char* name;
        std::string text;
        std::size_t runs;
    };
    const std::vector<Case> cases = {
        {"alone", text, 1},
        {"CRLF", crlf(text), 1},
        {"between good runs", runText(0) + text + runText(2), 3},
        {"at the end of the file", text.substr(0, text.size() - 1), 1},
        {"through tee", teeText(slow), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fftlog::Log log = fftlog::parseLog(c.text);
        EXPECT_TRUE(log.warnings.empty());
        ASSERT_EQ(log.runs.size(), c.runs);
        for (const fftlog::Run& r : log.runs) {
            const bool flagged = !r.failedChecks.empty();
            EXPECT_EQ(r.conditions.size(), flagged ? 2u : 0u);
            const std::vector<std::string> flags =
                flagged ? std::vector<std::string>{"slow clock", "busy"}
                        : std::vector<std::string>{};
            EXPECT_EQ(fftlog::conditionFlags(r), flags);
        }
    }
    // A second line of a kind already read is not the run's.
    sample::Run twice = slow;
    twice.conditions += " Other work: off the processor for 9.0 % of the sweep, 1 involuntary "
                        "switches\n";
    const fftlog::Log log = fftlog::parseLog(sample::logText(twice) + runText(2));
    ASSERT_EQ(log.runs.size(), 2u);
    EXPECT_EQ(log.runs[0].conditions.size(), 2u);
    EXPECT_TRUE(log.runs[1].conditions.empty());

    // One line of every kind, as the programs write them, in their order:
    // read without a warning, each flagged by its kind.
    sample::Run every = sample::makeRun(1);
    every.conditions =
        " Clock below its top: 600 MHz of 1500 MHz at every size; governor powersave, limit "
        "1500 MHz\n"
        " Clock not as the kernel says: measured 1200 MHz where cpufreq says 1500 MHz of 1500 "
        "MHz, before and after the sweep\n"
        " Firmware throttling: under-voltage at every size\n"
        " Hot: 81 \u00b0C in cpu-thermal, at or above its limit of 80 \u00b0C, at every size\n"
        " Other work: off the processor for 5.0 % of the sweep, 40 involuntary switches\n"
        " Other processors busy: 75.0 % of the time of 3 other processors during the sweep\n"
        " Kinds of core: the sweep moved between them: Cortex-A7 (4 of the 8 processors) at "
        "1K-16K SP, 1K-16K DP; Cortex-A15 (4 of the 8 processors) at 32K-1024K SP, 32K-1024K "
        "DP\n";
    const fftlog::Log all = fftlog::parseLog(sample::logText(every));
    EXPECT_TRUE(all.warnings.empty());
    ASSERT_EQ(all.runs.size(), 1u);
    EXPECT_EQ(fftlog::conditionFlags(all.runs[0]),
              (std::vector<std::string>{"slow clock", "clock claim", "throttled", "hot", "busy",
                                        "shared", "kind"}));
}

// The kind of core that ran a run, from its kinds line as the programs
// print it: one kind by its name, a sweep that moved between kinds as a
// kind of its own, any other text after the prefix as unknown (never a
// kind it does not name), and none without the line.
TEST(FftlogRead, TheKindOfCoreFromItsLine)
{
    const std::string lead = " Kinds of core: the sweep ran on ";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {sample::kindsLine("Cortex-A15"), "Cortex-A15"},
        {sample::kindsLine("Neoverse N1"), "Neoverse N1"},
        {sample::kindsLine("implementer 0x41 part 0xd99"), "implementer 0x41 part 0xd99"},
        {sample::kindsLine("top 1800 MHz"), "top 1800 MHz"},
        {sample::kindsLine("P-core (x) 2"), "P-core (x) 2"},
        {sample::kindsLine("Cortex\x1b[2J-A15"), "Cortex?[2J-A15"},
        {sample::movedLine("Cortex-A7", "Cortex-A15"), fftlog::mixedKind},
        {" Kinds of core: the sweep moved between them: \n", fftlog::unknownKind},
        {lead + "Cortex-A15 (4 of the 8 processors) now\n", fftlog::unknownKind},
        {lead + "Cortex-A15 (4 of 8 processors)\n", fftlog::unknownKind},
        {lead + "Cortex-A15 (04 of the 8 processors)\n", fftlog::unknownKind},
        {lead + "Cortex-A15 (-4 of the 8 processors)\n", fftlog::unknownKind},
        {lead + "Cortex-A15 (99999999999 of the 8 processors)\n", fftlog::unknownKind},
        {lead + " (4 of the 8 processors)\n", fftlog::unknownKind},
        {lead + "Cortex-A15\n", fftlog::unknownKind},
        {" Kinds of core: two\n", fftlog::unknownKind},
    };
    for (const auto& [line, kind] : cases) {
        SCOPED_TRACE(line);
        sample::Run run = sample::makeRun(3);
        run.conditions = line;
        const fftlog::Log log = fftlog::parseLog(sample::logText(run));
        ASSERT_EQ(log.runs.size(), 1u);
        EXPECT_EQ(log.runs[0].conditions.size(), line.empty() ? 0u : 1u);
        EXPECT_EQ(fftlog::coreKindOf(log.runs[0]), kind);
    }
}

// However long the log and whatever its damage, the reader holds no more
// than about one run and the host text before it.
TEST(FftlogRead, HoldsLittleOfALongLog)
{
    const int count = 400;
    std::string clean, garbled, headers;
    for (int i = 0; i < count; ++i) {
        const std::string run = runText(i);
        clean += run;
        garbled += replaced(run, "\n   64", "\n   6x");
        headers += headerOnly(run);
    }
    struct Case {
        const char* name;
        std::string text;
        int found;
    };
    const std::vector<Case> cases = {
        {"clean", clean, count},
        {"a row garbled in every run", garbled, count},
        {"runs stopped after their headers", headers, count},
        {"empty lines", std::string(1 << 20, '\n'), 0},
        {"one long line", std::string(1 << 20, 'x'), 0},
        {"a console copy through tee -a whose report is garbled, then many lines",
         [] {
             std::string t = replaced(teeText(sample::makeRun(0)), "\n   64", "\n   6x");
             for (int i = 0; i < 16384; ++i)
                 t += std::string(63, 'x') + "\n";
             return t;
         }(),
         1},
        {"rules",
         [] {
             std::string t;
             for (int i = 0; i < 10000; ++i)
                 t += std::string(sample::rule) + "\n";
             return t;
         }(),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        const fftlog::ReadSummary summary =
            fftlog::readLog(c.text, {[&](fftlog::Run&&) { ++runs; }, [](fftlog::Warning&&) {}, {}});
        EXPECT_EQ(summary.runsFound, c.found);
        EXPECT_LE(summary.mostHeld, 32u * 1024) << c.text.size() << " bytes";
    }
}

// A run left out that may yet prove to be part of the next run's host
// details (a bare header: no host details, no report) is named wherever in
// it, or after it, the reader lets go of the text it holds; and so are the
// runs left out before such a header where it does lie in the host details
// of the next run (a header copied into a cpuinfo text), which is read.
TEST(FftlogRead, RunsLeftOutAreNamedWhereverTheHeldTextIsCut)
{
    const std::string line = "not a line of the program's, but of something that wrote here\n";
    const auto lines = [&](int count) {
        std::string text;
        for (int k = 0; k < count; ++k)
            text += line;
        return text;
    };
    const std::string r1 = runText(1);
    const std::string bare = headerOnly(r1).substr(r1.find(logformat::rule, 1)) + line;
    const std::string odd = std::string("model name\t: Odd CPU\n") + sample::rule + "\n  " +
                            sample::baseTitle + "Mon Dec 21 08:50:14 2026\n\nflags\t: x\n";
    const struct {
        const char* name;
        std::string text; // after the lines
        std::vector<int> runs;
        std::vector<int> warned;
    } cases[] = {
        {"a bare header", bare + lines(400) + runText(2), {1, 3}, {2}},
        // The gap between the run cut short and the next is more than any
        // host details, so that it cannot be part of them.
        {"a run left out, a run cut short, a header in host details",
         replaced(r1, "\n   64", "\n   6x") + r1.substr(0, r1.find("cpu MHz")) + lines(40) +
             withCpuinfo(3, odd, "Linux\n") + runText(2),
         {1, 4, 5},
         {2, 3}},
    };
    for (const auto& c : cases)
        for (int before = 0; before < 600; before += 3) {
            SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(before) + " lines");
            const fftlog::Log log = fftlog::parseLog(runText(0) + lines(before) + c.text);
            EXPECT_EQ(runNumbers(log), c.runs);
            std::vector<int> warned;
            for (const fftlog::Warning& w : log.warnings)
                warned.push_back(w.run);
            EXPECT_EQ(warned, c.warned);
        }
}

// A time too wide for its ten-character field runs into its neighbour; the
// row is still what the program printed and must be read.
TEST(FftlogRead, TimesWiderThanTheirField)
{
    sample::Run run = sample::makeRun(0);
    run.ms[10][1] = 1234567.891;
    run.ms[10][2] = 0.0;
    run.ms[10][3] = -0.004; // a clock step
    const fftlog::Log log = fftlog::parseLog(sample::logText(run));
    ASSERT_EQ(log.runs.size(), 1u);
    EXPECT_EQ(log.runs[0].ms[10][fftlog::SP][1], 1234567.891);
    EXPECT_EQ(log.runs[0].ms[10][fftlog::DP][0], -0.004);
    // Zero and negative times do not count as a best pass.
    EXPECT_EQ(fftlog::bestMs(log.runs[0], 10, fftlog::SP), std::round(run.ms[10][0] * 1000) / 1000);
    EXPECT_EQ(fftlog::bestMs(log.runs[0], 10, fftlog::DP),
              std::min(std::round(run.ms[10][4] * 1000), std::round(run.ms[10][5] * 1000)) / 1000);
}

// ------------------------------------------------------------- the figures

TEST(FftlogFigures, CpuNameFromTheHostText)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {sample::cpuinfoText(0), "AMD EPYC 9454P 48-Core Processor"},
        {sample::cpuinfoText(1), "ARMv7 Processor rev 5 (v7l)"},       // before Hardware and Model
        {"Model\t\t: Raspberry Pi\nHardware\t: BCM2835\n", "BCM2835"}, // Hardware before Model
        {"Processor\t: ARMv7 rev 3\nModel\t: Board X\n", "Board X"},
        {"system type\t: MediaTek\ncpu model\t: MIPS 24Kc V5.0\n", "MIPS 24Kc V5.0"},
        {"model\t\t: 17\nmodel name\t:\nProcessor\t: Y\n",
         "Y"}, // "model" is not a key; empty values skipped
        {" Cannot open /proc/cpuinfo\n", "unknown"},
        {"", "unknown"},
        // Kept as it is: the blanks inside too, a tab as one; not cut.
        {"model name\t:  Intel(R)\tCore(TM)   i7\xff\x01 \n", "Intel(R) Core(TM)   i7??"},
        {"model name\t: " + std::string(150, 'x') + " \r\n", std::string(150, 'x')},
        {"model name\t: ARMv7 Proc", "ARMv7 Proc"}, // text cut inside the line
        {"model names: no\nHardware:BCM2711", "BCM2711"},
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(fftlog::cpuName(text), name) << text;
}

TEST(FftlogFigures, BestPassAndMflops)
{
    fftlog::Run run;
    run.ms[10][fftlog::SP] = {131.699, 130.971, 131.227};
    run.ms[10][fftlog::DP] = {0.0, -1.0, 150.0};
    run.ms[0][fftlog::SP] = {0.0, 0.0, 0.0};
    EXPECT_EQ(fftlog::bestMs(run, 10, fftlog::SP), 130.971);
    EXPECT_EQ(fftlog::bestMs(run, 10, fftlog::DP), 150.0);
    EXPECT_EQ(fftlog::bestMs(run, 0, fftlog::SP), 0.0);
    // 5 n log2 n / us: 1024K points in 104.8576 ms and 1K in 0.0512 ms are
    // both 1000 MFLOPS.
    EXPECT_DOUBLE_EQ(fftlog::mflops(1024, 104.8576), 1000.0);
    EXPECT_DOUBLE_EQ(fftlog::mflops(1, 0.0512), 1000.0);
    EXPECT_EQ(fftlog::mflops(64, 0.0), 0.0);
    EXPECT_EQ(fftlog::mflops(64, -2.0), 0.0);
}

// The verdict, on check lines as the program prints them (read back from a
// log, so that NaN lines are read too).
TEST(FftlogFigures, VerdictFlagsAWrongTransform)
{
    const double nan = std::nan("");
    struct Case {
        const char* name;
        std::string sp;
        std::string dp;
        std::vector<std::string> problems;
    };
    const std::vector<Case> cases = {
        {"correct", sample::goodCheckSP, sample::goodCheckDP, {}},
        {"exact", checkLine("SP", 1, 0, 0), checkLine("DP", 1, 0, 0), {}},
        {"empty signal bin", checkLine("SP", 0, 3e-6, 4e-11), sample::goodCheckDP, {"SP square"}},
        {"opposite sign",
         sample::goodCheckSP,
         checkLine("DP", 1e-30, 1.0, 1.0 / (1048576 - 2)),
         {"DP square", "DP noise"}},
        {"double precision at single-precision accuracy",
         sample::goodCheckSP,
         checkLine("DP", 0.99995, 3.3e-6, 4.6e-11),
         {"DP square", "DP noise"}},
        {"DP noise only", sample::goodCheckSP, checkLine("DP", 1, 1e-12, 1e-28), {"DP noise"}},
        {"NaN average", checkLine("SP", 1, 0, nan), sample::goodCheckDP, {"SP noise"}},
        {"NaN square", checkLine("SP", -nan, 0, 0), sample::goodCheckDP, {"SP square"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sample::Run run = sample::makeRun(0);
        run.checkSP = c.sp;
        run.checkDP = c.dp;
        const fftlog::Log log = fftlog::parseLog(sample::logText(run));
        ASSERT_EQ(log.runs.size(), 1u) << c.sp << "\n" << c.dp;
        EXPECT_EQ(log.runs[0].check[fftlog::SP].line, c.sp);
        const fftlog::Verdict v = fftlog::verdict(log.runs[0]);
        EXPECT_EQ(v.ok, c.problems.empty());
        EXPECT_EQ(v.problems, c.problems);
    }
}

} // namespace
