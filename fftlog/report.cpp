// Table and CSV writers.
#include "fftlog/report.hpp"

#include "fftlog/figures.hpp"
#include "fftlog/textutil.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

namespace fftlog {

namespace {

// Rows of the table: 1K, 64K, 1024K.
constexpr int tableRows[] = {0, 6, 10};
constexpr int lastRow = sizeCount - 1;

std::string sizeLabel(int row) { return std::to_string(sizeK(row)) + "K"; }

std::string joined(const std::vector<std::string>& parts)
{
    std::string s;
    for (const std::string& p : parts)
        s += (s.empty() ? "" : ", ") + p;
    return s;
}

std::string verdictText(const Run& run)
{
    const Verdict v = verdict(run);
    return v.ok ? "ok" : "BAD: " + joined(v.problems);
}

std::string fixed(const char* format, double v)
{
    std::string s;
    appendf(s, format, v);
    return s;
}

} // namespace

std::string formatWarning(const Warning& w, std::string_view file, bool leftOut)
{
    std::string s;
    appendf(s, "%s:%zu: run %d: %s%s", printable(file).c_str(), w.line, w.run, w.what.c_str(),
            leftOut ? "; left out" : "");
    return s;
}

void Output::write(std::string_view text)
{
    if (error_ != 0 || text.empty())
        return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size())
        error_ = errno != 0 ? errno : EIO;
}

bool Output::flush()
{
    if (error_ == 0) {
        errno = 0;
        if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0)
            error_ = errno != 0 ? errno : EIO;
    }
    return error_ == 0;
}

Table::Table(bool withFiles) : withFiles_(withFiles)
{
    table_.column("run", TextTable::right, 0);
    table_.column("start", TextTable::left);
    table_.column("program", TextTable::left);
    table_.column("machine", TextTable::left);
    table_.column("cpu", TextTable::left);
    if (withFiles_)
        table_.column("file:line", TextTable::left);
    for (const int r : tableRows)
        for (int p = 0; p < precisionCount; ++p)
            table_.column(sizeLabel(r) + " " + precisionName(p), TextTable::right,
                          r == 0 && p == 0 ? 3 : 2);
    for (int p = 0; p < precisionCount; ++p)
        table_.column(sizeLabel(lastRow) + " " + precisionName(p), TextTable::right,
                      p == 0 ? 3 : 2);
    table_.column("spread", TextTable::left, 3);
    table_.column("checks", TextTable::left);
}

void Table::add(const RunSet& set, const Entry& e)
{
    const Run& run = e.run;
    std::vector<std::string> cells = {std::to_string(e.id), isoDate(run.startDate), run.program,
                                      set.machines[e.machine].label, clip(run.cpu, 40)};
    if (withFiles_)
        cells.push_back(printable(set.files[e.file]) + ":" + std::to_string(run.line));
    for (const int r : tableRows)
        for (int p = 0; p < precisionCount; ++p) {
            const double ms = bestMs(run, r, p);
            cells.push_back(ms > 0 ? fixed("%.3f", ms) : "-");
        }
    for (int p = 0; p < precisionCount; ++p) {
        const double rate = mflops(sizeK(lastRow), bestMs(run, lastRow, p));
        cells.push_back(rate > 0 ? fixed("%.1f", rate) : "-");
    }
    const Noise n = noise(run);
    noisy_ = noisy_ || n.noisy;
    clockStep_ = clockStep_ || n.clockStep;
    cells.push_back(n.clockStep ? "clock step"
                                : fixed("%.1f%%", 100 * n.spread) + (n.noisy ? " noisy" : ""));
    const std::string v = verdictText(run);
    flagged_ = flagged_ || v != "ok";
    cells.push_back(v);
    table_.row(cells);
}

void Table::write(const RunSet& set, const Put& put) const
{
    // Group titles centred in rules over the time and MFLOPS columns.
    const std::size_t firstTime = withFiles_ ? 6 : 5;
    std::string out;
    auto group = [&](const std::string& title, std::size_t from, std::size_t to) {
        const std::size_t begin = table_.start(from);
        const std::size_t span = table_.start(to) + table_.width(to) - begin;
        out.append(begin - std::min(begin, out.size()), ' ');
        const std::size_t dashes = span > title.size() + 2 ? span - title.size() - 2 : 0;
        out.append(dashes / 2, '-');
        out += " " + title + " ";
        out.append(dashes - dashes / 2, '-');
    };
    group("best of 3 passes, ms", firstTime, firstTime + 5);
    group("MFLOPS", firstTime + 6, firstTime + 7);
    out += "\n";
    put(out);
    table_.write(put);

    if (flagged_)
        put("BAD: a check outside the limits shows a wrong transform (square check away from "
            "1, or noise far above rounding; at 1024K from the check lines, at any size from "
            "the program's verdict lines)\n");
    if (noisy_) {
        std::string s;
        appendf(s,
                "noisy: the passes of a run differ by more than %.0f%% at %dK or above (spread = "
                "(max - min) / min); the machine was probably busy, so its times are doubtful\n",
                100 * noisySpread, noisyFromK);
        put(s);
    }
    if (clockStep_)
        put("clock step: a pass timed below zero; the clock was set during the run (by NTP or by "
            "hand), so its times are doubtful\n");
    for (const Machine& m : set.machines)
        put(m.label + ": " + m.cpu + " | " + m.kernel + "\n");
}

std::string formatTable(const RunSet& set)
{
    Table table(set.files.size() > 1);
    for (const Entry& e : set.entries)
        table.add(set, e);
    std::string out;
    table.write(set, [&](std::string_view s) { out += s; });
    return out;
}

std::string csvHeader()
{
    return "run,date,program,version,cpu,size_k,precision,pass,ms,mflops,file,machine,kernel\n";
}

std::string csvRows(const RunSet& set, const Entry& e)
{
    const Run& run = e.run;
    std::string out;
    const std::string lead = csvField(isoDate(run.startDate)) + "," + csvField(run.program) + "," +
                             csvField(run.version) + "," + csvField(run.cpu);
    const std::string tail = csvField(set.files[e.file]) + "," +
                             csvField(set.machines[e.machine].label) + "," +
                             csvField(set.machines[e.machine].kernel);
    for (int r = 0; r < sizeCount; ++r)
        for (int p = 0; p < precisionCount; ++p)
            for (int i = 0; i < passCount; ++i) {
                const double ms = run.ms[static_cast<std::size_t>(r)][static_cast<std::size_t>(p)]
                                        [static_cast<std::size_t>(i)];
                appendf(out, "%d,%s,%d,%s,%d,%.3f,", e.id, lead.c_str(), sizeK(r), precisionName(p),
                        i + 1, ms);
                if (ms > 0)
                    appendf(out, "%.1f", mflops(sizeK(r), ms));
                out += "," + tail + "\n";
            }
    return out;
}

std::string formatCsv(const RunSet& set)
{
    std::string out = csvHeader();
    for (const Entry& e : set.entries)
        out += csvRows(set, e);
    return out;
}

} // namespace fftlog
