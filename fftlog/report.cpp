// Table, CSV and SVG writers.
#include "fftlog/report.hpp"
#include "fftlog/figures.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>

namespace fftlog {

namespace {

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void appendf(std::string& out, const char* format, ...)
{
    char buf[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n < 0)
        return;
    if (static_cast<std::size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    big.resize(static_cast<std::size_t>(n));
    out += big;
}

// Rows of the table: 1K, 64K, 1024K.
constexpr int tableRows[] = {0, 6, 10};
constexpr int lastRow = sizeCount - 1;

std::string sizeLabel(int row) { return std::to_string(sizeK(row)) + "K"; }

// At most `width` characters; a longer text ends in "...".
std::string clip(const std::string& s, std::size_t width)
{
    if (s.size() <= width)
        return s;
    return s.substr(0, width - 3) + "...";
}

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

// Printable ASCII only (names from the file are squeezed already, but the
// file name comes from the command line).
std::string printable(std::string_view s)
{
    std::string out;
    for (const char c : s)
        out += c >= ' ' && c < 127 ? c : '?';
    return out;
}

std::string xml(std::string_view s)
{
    std::string out;
    for (const char c : printable(s)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string csvField(const std::string& s)
{
    if (s.find_first_of(",\"\n") == std::string::npos)
        return s;
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace

std::string formatWarning(const Warning& w, std::string_view file)
{
    std::string s;
    appendf(s, "%s:%zu: run %d: %s; left out", printable(file).c_str(), w.line, w.run,
            w.what.c_str());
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

namespace {

// Marks both ends of the CPU name in a row that waits for its padding; the
// texts of a row are printable ASCII (cpuName, isoDate), so they never hold
// this byte.
constexpr char cpuMark = '\t';

} // namespace

void Table::add(const Run& run)
{
    const std::string cpu = clip(run.cpu, 32);
    cpuWidth_ = std::max(cpuWidth_, cpu.size());
    appendf(rows_, "%3d  %-19s  %-10s  %c%s%c", run.number, isoDate(run.startDate).c_str(),
            run.program.c_str(), cpuMark, cpu.c_str(), cpuMark);
    for (const int r : tableRows)
        for (int p = 0; p < precisionCount; ++p) {
            const double ms = bestMs(run, r, p);
            if (ms > 0)
                appendf(rows_, "%10.3f", ms);
            else
                appendf(rows_, "%10s", "-");
        }
    for (int p = 0; p < precisionCount; ++p) {
        const double rate = mflops(sizeK(lastRow), bestMs(run, lastRow, p));
        if (rate > 0)
            appendf(rows_, "%10.1f", rate);
        else
            appendf(rows_, "%10s", "-");
    }
    const std::string v = verdictText(run);
    flagged_ = flagged_ || v != "ok";
    rows_ += "  " + v + "\n";
}

void Table::write(const Put& put) const
{
    const int cw = static_cast<int>(cpuWidth_);
    std::string out;
    std::string head;
    appendf(head, "%3s  %-19s  %-10s  %-*s", "run", "start", "program", cw, "cpu");
    const std::size_t lead = head.size();
    for (const int r : tableRows)
        for (int p = 0; p < precisionCount; ++p)
            appendf(head, "%10s", (sizeLabel(r) + " " + precisionName(p)).c_str());
    appendf(head, "%10s%10s  checks\n", "1024K SP", "1024K DP");

    // Group titles centred in rules over the time and MFLOPS columns.
    auto group = [&](const std::string& title, std::size_t span) {
        const std::size_t dashes = span - title.size() - 2;
        out.append(dashes / 2, '-');
        out += " " + title + " ";
        out.append(dashes - dashes / 2, '-');
    };
    out.append(lead + 3, ' ');
    group("best of 3 passes, ms", 10 * 3 * precisionCount - 3);
    out.append(3, ' ');
    group("MFLOPS", 10 * precisionCount - 3);
    out += "\n";
    out += head;
    put(out);

    // Each row with its CPU name padded to the column.
    for (std::size_t at = 0; at < rows_.size();) {
        const std::string_view all = rows_;
        const std::size_t open = all.find(cpuMark, at);
        const std::size_t close = all.find(cpuMark, open + 1);
        const std::size_t end = all.find('\n', close) + 1;
        put(all.substr(at, open - at));
        put(all.substr(open + 1, close - open - 1));
        put(std::string(cpuWidth_ - (close - open - 1), ' '));
        put(all.substr(close + 1, end - close - 1));
        at = end;
    }
    if (flagged_)
        put("BAD: a check outside the limits shows a wrong transform (square check away from "
            "1, or noise far above rounding; at 1024K from the check lines, at any size from "
            "the program's verdict lines)\n");
}

std::string formatTable(const Log& log)
{
    Table table;
    for (const Run& run : log.runs)
        table.add(run);
    std::string out;
    table.write([&](std::string_view s) { out += s; });
    return out;
}

std::string csvHeader() { return "run,date,program,version,cpu,size_k,precision,pass,ms,mflops\n"; }

std::string csvRows(const Run& run)
{
    std::string out;
    const std::string fixed = csvField(isoDate(run.startDate)) + "," + csvField(run.program) + "," +
                              csvField(run.version) + "," + csvField(run.cpu);
    for (int r = 0; r < sizeCount; ++r)
        for (int p = 0; p < precisionCount; ++p)
            for (int i = 0; i < passCount; ++i) {
                const double ms = run.ms[static_cast<std::size_t>(r)][static_cast<std::size_t>(p)]
                                        [static_cast<std::size_t>(i)];
                appendf(out, "%d,%s,%d,%s,%d,%.3f,", run.number, fixed.c_str(), sizeK(r),
                        precisionName(p), i + 1, ms);
                if (ms > 0)
                    appendf(out, "%.1f", mflops(sizeK(r), ms));
                out += "\n";
            }
    return out;
}

std::string formatCsv(const Log& log)
{
    std::string out = csvHeader();
    for (const Run& run : log.runs)
        out += csvRows(run);
    return out;
}

namespace {

constexpr const char* palette[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                   "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

// A round step for about `ticks` intervals up to `top`.
double niceStep(double top, int ticks)
{
    const double raw = top / ticks;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 2.5, 5.0})
        if (m * mag >= raw)
            return m * mag;
    return 10 * mag;
}

std::string number(double v, double step)
{
    std::string s;
    int decimals = 0;
    while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) -
                                     std::round(step * std::pow(10.0, decimals))) > 1e-9)
        ++decimals;
    appendf(s, "%.*f", decimals, v);
    return s;
}

// What blocking wins: per CPU with runs of both programs, the best
// blockbench MFLOPS at 1024K over the best basebench MFLOPS.
std::vector<std::string> blockingGains(const Log& log)
{
    struct Best {
        double base[precisionCount] = {};
        double block[precisionCount] = {};
    };
    std::vector<std::string> order;
    std::map<std::string, Best> best;
    for (const Run& run : log.runs) {
        if (run.program != "basebench" && run.program != "blockbench")
            continue;
        if (best.find(run.cpu) == best.end())
            order.push_back(run.cpu);
        Best& b = best[run.cpu];
        for (int p = 0; p < precisionCount; ++p) {
            double& slot = run.program == "basebench" ? b.base[p] : b.block[p];
            slot = std::max(slot, mflops(sizeK(lastRow), bestMs(run, lastRow, p)));
        }
    }
    std::vector<std::string> lines;
    for (const std::string& cpu : order) {
        const Best& b = best[cpu];
        if (!(b.base[SP] > 0 && b.base[DP] > 0 && b.block[SP] > 0 && b.block[DP] > 0))
            continue;
        std::string s;
        appendf(s, "blockbench over basebench at 1024K on %s: SP %.2fx, DP %.2fx",
                clip(cpu, 40).c_str(), b.block[SP] / b.base[SP], b.block[DP] / b.base[DP]);
        lines.push_back(s);
        if (lines.size() == 3)
            break;
    }
    return lines;
}

} // namespace

std::string formatSvg(const Log& log, std::string_view source)
{
    constexpr std::size_t legendCpu = 32; // characters of the CPU name in the legend
    const int series = static_cast<int>(log.runs.size()) * precisionCount;
    const std::vector<std::string> gains = blockingGains(log);
    const double left = 80;
    const double top = 72 + 16.0 * static_cast<double>(gains.size());
    const double plotW = 560;
    const double plotH = 400;
    const double bottom = top + plotH;
    const double legendX = left + plotW + 40;
    const double legendY = top + 8;
    const double rowH = 20;
    // Legend entries: "run N program PP" and the CPU, about 7.5 px a
    // character at this font size.
    std::size_t legendChars = 0;
    for (const Run& run : log.runs)
        legendChars =
            std::max(legendChars, 24 + run.program.size() + clip(run.cpu, legendCpu).size());
    const double width =
        std::max(1020.0, legendX + 36 + 7.5 * static_cast<double>(legendChars) + 20);
    const double height = std::max(bottom + 80, legendY + rowH * series + 20);

    double maxRate = 0;
    for (const Run& run : log.runs)
        for (int r = 0; r < sizeCount; ++r)
            for (int p = 0; p < precisionCount; ++p)
                maxRate = std::max(maxRate, mflops(sizeK(r), bestMs(run, r, p)));
    if (!(maxRate > 0) || !std::isfinite(maxRate))
        maxRate = 1;
    const double step = niceStep(maxRate * 1.04, 6);
    const double yTop = std::ceil(maxRate * 1.04 / step) * step;
    auto xAt = [&](int row) { return left + plotW * row / (sizeCount - 1); };
    auto yAt = [&](double v) { return bottom - plotH * v / yTop; };

    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    appendf(out,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
            "viewBox=\"0 0 %.0f %.0f\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" "
            "font-size=\"13\">\n",
            width, height, width, height);
    out += "<title>FFT speed against size, from " + xml(source) + "</title>\n";
    appendf(out, "<rect width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\"/>\n", width, height);
    appendf(out,
            "<text x=\"%.0f\" y=\"28\" font-size=\"18\" font-weight=\"bold\">FFT speed against "
            "transform size</text>\n",
            left);
    appendf(out,
            "<text x=\"%.0f\" y=\"48\" fill=\"#444444\">%s: best of 3 passes; MFLOPS = 5 n log2 n "
            "/ time in &#181;s; solid SP, dashed DP</text>\n",
            left, xml(source).c_str());
    for (std::size_t i = 0; i < gains.size(); ++i)
        appendf(out, "<text class=\"gain\" x=\"%.0f\" y=\"%.0f\" fill=\"#444444\">%s</text>\n",
                left, 66 + 16.0 * static_cast<double>(i), xml(gains[i]).c_str());

    // Grid, ticks and axis titles.
    out += "<g stroke=\"#dddddd\" stroke-width=\"1\">\n";
    for (int r = 0; r < sizeCount; ++r)
        appendf(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", xAt(r), top,
                xAt(r), bottom);
    for (double v = 0; v <= yTop + step / 2; v += step)
        appendf(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", left, yAt(v),
                left + plotW, yAt(v));
    out += "</g>\n";
    appendf(out,
            "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
            "stroke=\"#333333\"/>\n",
            left, top, plotW, plotH);
    for (int r = 0; r < sizeCount; ++r)
        appendf(out,
                "<text class=\"xtick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n",
                xAt(r), bottom + 20, sizeLabel(r).c_str());
    for (double v = 0; v <= yTop + step / 2; v += step)
        appendf(out, "<text class=\"ytick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n",
                left - 8, yAt(v) + 4, number(v, step).c_str());
    appendf(out,
            "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">transform size in complex points "
            "(log2 scale)</text>\n",
            left + plotW / 2, bottom + 46);
    appendf(out,
            "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" transform=\"rotate(-90 %.1f "
            "%.1f)\">MFLOPS</text>\n",
            left - 56, top + plotH / 2, left - 56, top + plotH / 2);

    // One line per run and precision, with its legend entry.
    int index = 0;
    for (std::size_t k = 0; k < log.runs.size(); ++k) {
        const Run& run = log.runs[k];
        const char* colour = palette[k % (sizeof palette / sizeof palette[0])];
        const bool bad = !verdict(run).ok;
        for (int p = 0; p < precisionCount; ++p, ++index) {
            const char* dash = p == DP ? " stroke-dasharray=\"8 5\"" : "";
            const std::string name =
                "run " + std::to_string(run.number) + " " + run.program + " " + precisionName(p);
            std::string d;
            std::string marks;
            bool open = false;
            for (int r = 0; r < sizeCount; ++r) {
                const double ms = bestMs(run, r, p);
                const double rate = mflops(sizeK(r), ms);
                if (!(rate > 0)) {
                    open = false;
                    continue;
                }
                appendf(d, "%s%.1f %.1f ", open ? "L" : "M", xAt(r), yAt(rate));
                open = true;
                appendf(marks,
                        "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\"><title>%s %s: %.3f ms, %.1f "
                        "MFLOPS</title></circle>\n",
                        xAt(r), yAt(rate), xml(name).c_str(), sizeLabel(r).c_str(), ms, rate);
            }
            if (!d.empty())
                d.pop_back();
            appendf(out,
                    "<path class=\"series\" data-run=\"%d\" data-precision=\"%s\" d=\"%s\" "
                    "fill=\"none\" stroke=\"%s\" stroke-width=\"2.2\"%s><title>%s</title></path>\n",
                    run.number, precisionName(p), d.c_str(), colour, dash, xml(name).c_str());
            appendf(out, "<g fill=\"%s\">\n", colour);
            out += marks + "</g>\n";

            const double y = legendY + rowH * index;
            appendf(out,
                    "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
                    "stroke-width=\"2.2\"%s/>\n",
                    legendX, y, legendX + 28, y, colour, dash);
            appendf(out,
                    "<text class=\"legend\" x=\"%.1f\" y=\"%.1f\"%s>%s<tspan dx=\"10\" "
                    "fill=\"#555555\">%s</tspan>%s</text>\n",
                    legendX + 36, y + 4, bad ? " fill=\"#c00000\"" : "", xml(name).c_str(),
                    xml(clip(run.cpu, legendCpu)).c_str(),
                    bad ? "<tspan dx=\"10\" font-weight=\"bold\">checks BAD</tspan>" : "");
        }
    }
    out += "</svg>\n";
    return out;
}

} // namespace fftlog
