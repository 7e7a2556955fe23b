#include "fftlog/chart/svg.hpp"

#include "fftlog/text/textutil.hpp"

#include <cmath>
#include <cstdint>

namespace fftlog {

namespace {

// Advance widths of the characters ' ' ... '~' in DejaVu Sans, in units of
// 1/2048 em, from the font's hmtx table.
constexpr std::uint16_t regularWidths[95] = {
    651,  821,  942,  1716, 1303, 1946, 1597, 563,  799,  799,  1024, 1716, 651,  739,  651,  690,
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 690,  690,  1716, 1716, 1716, 1087,
    2048, 1401, 1405, 1430, 1577, 1294, 1178, 1587, 1540, 604,  604,  1343, 1141, 1767, 1532, 1612,
    1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403, 1251, 1403, 799,  690,  799,  1716, 1024,
    1024, 1255, 1300, 1126, 1300, 1260, 721,  1300, 1298, 569,  569,  1186, 569,  1995, 1298, 1253,
    1300, 1300, 842,  1067, 803,  1298, 1212, 1675, 1212, 1212, 1075, 1303, 690,  1303, 1716};
// The same in DejaVu Sans Bold.
constexpr std::uint16_t boldWidths[95] = {
    713,  934,  1067, 1716, 1425, 2052, 1786, 627,  936,  936,  1071, 1716, 778,  850,  778,  748,
    1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 819,  819,  1716, 1716, 1716, 1188,
    2048, 1585, 1561, 1503, 1700, 1399, 1399, 1681, 1714, 762,  762,  1587, 1305, 2038, 1714, 1741,
    1501, 1741, 1577, 1475, 1397, 1663, 1585, 2259, 1579, 1483, 1485, 936,  748,  936,  1716, 1024,
    1024, 1382, 1466, 1214, 1466, 1389, 891,  1466, 1458, 702,  702,  1362, 702,  2134, 1458, 1407,
    1466, 1466, 1010, 1219, 979,  1458, 1335, 1892, 1321, 1335, 1192, 1458, 748,  1458, 1716};
constexpr double unitsPerEm = 2048;
constexpr double otherWidth = 2048; // any character beyond ASCII: one em

// The longest start of `word` (whole characters, at least one) that fits
// in `width`.
std::size_t fittingPrefix(std::string_view word, double width, double size, bool bold)
{
    std::size_t end = 0;
    while (end < word.size()) {
        std::size_t next = end + 1;
        while (next < word.size() && (static_cast<unsigned char>(word[next]) & 0xc0) == 0x80)
            ++next;
        if (end > 0 && pixelWidth(word.substr(0, next), size, bold) > width)
            break;
        end = next;
    }
    return end;
}

// Every how many sizes a label stands under the axis: every size, every
// second or every fifth (so that the first and the last size are always
// labelled, and at least three), the fewest left out for which neighbouring
// labels stay a blank apart.
int sizeLabelStride(const Frame& f)
{
    const double gap = pixelWidth(" ");
    for (const int stride : {1, 2, 5}) {
        bool apart = true;
        for (int r = stride; r < logformat::sizeCount; r += stride) {
            const double room = f.xAt(r) - f.xAt(r - stride);
            const double halves =
                (pixelWidth(sizeLabel(r - stride)) + pixelWidth(sizeLabel(r))) / 2;
            apart = apart && halves + gap <= room;
        }
        if (apart)
            return stride;
    }
    return 5;
}

} // namespace

double pixelWidth(std::string_view text, double size, bool bold)
{
    const std::uint16_t* widths = bold ? boldWidths : regularWidths;
    double units = 0;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f)
            units += widths[u - 0x20];
        else if ((u & 0xc0) != 0x80)
            units += otherWidth; // a lead byte (or a control character) starts a character
    }
    return units * size / unitsPerEm;
}

std::vector<std::string> wrapText(std::string_view text, double width, double size, bool bold)
{
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t blank = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, blank - at);
        at = blank + 1;
        if (word.empty())
            continue;
        const std::string longer =
            line.empty() ? std::string(word) : line + " " + std::string(word);
        if (pixelWidth(longer, size, bold) <= width) {
            line = longer;
            continue;
        }
        if (!line.empty())
            lines.push_back(line);
        line = word;
        while (pixelWidth(line, size, bold) > width) {
            const std::size_t cut = fittingPrefix(line, width, size, bold);
            lines.push_back(line.substr(0, cut));
            line.erase(0, cut);
        }
    }
    if (!line.empty() || lines.empty())
        lines.push_back(line);
    return lines;
}

void beginSvg(std::string& out, double width, double height, const std::string& title)
{
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += formatted("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                     "viewBox=\"0 0 %.0f %.0f\" font-family=\"%s\" font-size=\"%.0f\">\n",
                     width, height, width, height, chartFonts, fontSize);
    out += "<title>" + xml(title) + "</title>\n";
    out += formatted("<rect width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\"/>\n", width, height);
}

void textLines(std::string& out, double x, double y, const std::vector<std::string>& lines,
               const char* cls, const char* attributes)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        out +=
            formatted("<text class=\"%s\" x=\"%.1f\" y=\"%.1f\"%s>%s</text>\n", cls, x,
                      y + lineHeight * static_cast<double>(i), attributes, xml(lines[i]).c_str());
}

std::string wholeSvg(std::string body, double y, const std::vector<std::string>& notes,
                     double width, const std::string& title)
{
    textLines(body, chartMargin, y + fontSize, notes, "note", " fill=\"#444444\"");
    const double height = y + lineHeight * static_cast<double>(notes.size()) + chartMargin;
    std::string out;
    beginSvg(out, width, std::ceil(height), title);
    return out + body + "</svg>\n";
}

void lineSample(std::string& out, double x, double y, const std::string& colour, bool dashed)
{
    out += formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
                     "stroke-width=\"2.2\"%s/>\n",
                     x, y, x + sampleLength, y, colour.c_str(), dashed ? dpDash : "");
}

double niceStep(double top, int ticks)
{
    const double raw = top / ticks;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 2.5, 5.0})
        if (m * mag >= raw)
            return m * mag;
    return 10 * mag;
}

std::string tickLabel(double v, double step)
{
    int decimals = 0;
    while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) -
                                     std::round(step * std::pow(10.0, decimals))) > 1e-9)
        ++decimals;
    return formatted("%.*f", decimals, v);
}

void sizeAxis(std::string& out, const Frame& f)
{
    out += "<g stroke=\"#dddddd\" stroke-width=\"1\">\n";
    for (int r = 0; r < logformat::sizeCount; ++r)
        out += formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", f.xAt(r),
                         f.top, f.xAt(r), f.bottom());
    out += "</g>\n";
    out += formatted("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
                     "stroke=\"#333333\"/>\n",
                     f.left, f.top, f.plotW, f.plotH);
    const int stride = sizeLabelStride(f);
    for (int r = 0; r < logformat::sizeCount; r += stride)
        out += formatted(
            "<text class=\"xtick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n",
            f.xAt(r), f.bottom() + sizeLabelsBelow, sizeLabel(r).c_str());
    out += formatted("<text class=\"xtitle\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">"
                     "transform size in complex points (log2 scale)</text>\n",
                     f.left + f.plotW / 2, f.bottom() + sizeTitleBelow);
}

void yGridLine(std::string& out, const Frame& f, double y, const std::string& label)
{
    out += formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#dddddd\"/>\n"
                     "<text class=\"ytick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n",
                     f.left, y, f.left + f.plotW, y, f.left - tickLabelsLeft, y + sampleRaise,
                     label.c_str());
}

void yTitle(std::string& out, const Frame& f, const char* title)
{
    const double x = f.left - yTitleLeft;
    const double y = f.top + f.plotH / 2;
    out += formatted("<text class=\"ytitle\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" "
                     "transform=\"rotate(-90 %.1f %.1f)\">%s</text>\n",
                     x, y, x, y, title);
}

} // namespace fftlog
