// The caption of a panel.
#include "fftlog/chart/caption.hpp"

#include "fftlog/chart/svg.hpp"
#include "fftlog/read/reader.hpp"
#include "fftlog/text/textutil.hpp"

namespace fftlog::mflopschart {

namespace {

// The median at the largest size of a panel's line for `program`; 0 where
// there is none.
double lastMedian(const Rates& rates, const Panel& panel, const char* program, int p)
{
    for (const Line& line : panel.lines)
        if (line.program == program) {
            const std::vector<Point> points = pointsOf(rates, line, p);
            if (!points.empty() && points.back().row == logformat::lastRow)
                return points.back().mid;
        }
    return 0;
}

// What blocking wins on a machine with runs of both programs: the ratio of
// the medians that the lines plot, at the largest size.
std::string gainText(const Rates& rates, const Panel& panel)
{
    double gain[logformat::precisions] = {};
    for (int p = 0; p < logformat::precisions; ++p) {
        const double base = lastMedian(rates, panel, "basebench", p);
        const double block = lastMedian(rates, panel, "blockbench", p);
        if (!(base > 0 && block > 0))
            return {};
        gain[p] = block / base;
    }
    return formatted("blockbench / basebench at %s (medians): SP %.2fx, DP %.2fx",
                     sizeLabel(logformat::lastRow).c_str(), gain[SP], gain[DP]);
}

// "basebench 2 runs, blockbench 1 run (slow clock)", and the numbers of
// the runs whose checks are BAD.
std::string runsText(const RunSet& set, const Panel& panel, std::string& bad)
{
    std::string runs;
    for (const Line& line : panel.lines) {
        const std::string flags = conditionsOf(set, line.members);
        runs += (runs.empty() ? "" : ", ") + line.program + " " +
                counted(line.members.size(), "run", "runs") +
                (flags.empty() ? "" : " (" + flags + ")");
        for (const int id : line.bad)
            bad += (bad.empty() ? "" : ", ") + std::to_string(id);
    }
    return runs;
}

} // namespace

std::vector<CaptionLine> captionOf(const RunSet& set, const Rates& rates, const Panel& panel,
                                   double width)
{
    std::vector<CaptionLine> caption;
    const auto add = [&](const std::string& text, const char* cls, const char* attributes,
                         bool bold) {
        for (const std::string& line : wrapText(text, width, fontSize, bold))
            caption.push_back({line, cls, attributes});
    };
    const Machine& m = set.machines[panel.machine];
    add(m.label + ": " + printable(m.cpu), "panel-title", " font-weight=\"bold\"", true);
    std::string bad;
    add(runsText(set, panel, bad), "panel-runs", " fill=\"#444444\"", false);
    if (!bad.empty())
        add("checks BAD in run " + bad, "bad", " fill=\"#c00000\" font-weight=\"bold\"", true);
    if (const std::string gain = gainText(rates, panel); !gain.empty())
        add(gain, "gain", " fill=\"#444444\"", false);
    return caption;
}

} // namespace fftlog::mflopschart
