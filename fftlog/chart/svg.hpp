// What both charts are drawn with: the font metrics that every text is
// measured with, text wrapped to a width, the SVG document, and the frame
// of a plot over the sizes 1K ... 1024K.
#pragma once

#include "support/logformat.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace fftlog {

// The charts' font and its metrics.  Every text is measured with the
// advance widths of DejaVu Sans (regular and bold) for ASCII and one em for
// any other character, which is at least as wide as the fonts named after
// it (Arial, Helvetica) set the same text.  A text that would pass the edge
// of its room is wrapped; the chart grows to hold the lines.
inline constexpr const char* chartFonts = "DejaVu Sans, Arial, Helvetica, sans-serif";
inline constexpr double fontSize = 13;    // every text but the title
inline constexpr double titleSize = 18;   // bold
inline constexpr double lineHeight = 17;  // from one line of text to the next
inline constexpr double chartMargin = 20; // between the texts and the edges

// The width in px of `text` (UTF-8) set at `size` px.
double pixelWidth(std::string_view text, double size = fontSize, bool bold = false);

// `text` in lines of at most `width` px: broken at blanks, or inside a word
// (a long path) that is wider than a line on its own.  Never empty.
std::vector<std::string> wrapText(std::string_view text, double width, double size = fontSize,
                                  bool bold = false);

// The XML declaration, the <svg> element with its size and font, the title
// and a white ground.
void beginSvg(std::string& out, double width, double height, const std::string& title);

// One <text> per line, from baseline `y` down, at `x`, with the class and
// any further attributes (` fill="#444444"`) given.
void textLines(std::string& out, double x, double y, const std::vector<std::string>& lines,
               const char* cls, const char* attributes = "");

// A chart drawn from the top down, whose height is known only at its end:
// the notes under the body from `y` on, then the whole document around it.
std::string wholeSvg(std::string body, double y, const std::vector<std::string>& notes,
                     double width, const std::string& title);

// A sample of a line in a legend, 28 px long, drawn this far above the
// baseline of its text: at the middle of the small letters.
inline constexpr double sampleLength = 28;
inline constexpr double sampleRaise = 4;
void lineSample(std::string& out, double x, double y, const std::string& colour, bool dashed);

// The dash of the DP lines; SP lines are solid.
inline constexpr const char* dpDash = " stroke-dasharray=\"8 5\"";

// A round step for about `ticks` intervals up to `top`, and a tick label
// with as many decimals as the step needs.
double niceStep(double top, int ticks);
std::string tickLabel(double v, double step);

// The plot area of a chart over the sizes, in px.
struct Frame {
    double left = 80;
    double top = 0;
    double plotW = 560;
    double plotH = 400;
    double bottom() const { return top + plotH; }
    double xAt(int row) const { return left + plotW * row / (logformat::sizeCount - 1); }
};

// Below the plot: the size labels, then the axis title.
inline constexpr double sizeLabelsBelow = 20;
inline constexpr double sizeTitleBelow = 40;
inline constexpr double belowPlot = 52; // what the two take, to the next text
// Left of the plot: the tick labels end here, the rotated axis title is here.
inline constexpr double tickLabelsLeft = 8;
inline constexpr double yTitleLeft = 56;

// Vertical grid lines, the box, the size labels and the axis title.  Where
// the labels of neighbouring sizes would come closer than a blank (with the
// widths of pixelWidth), only every second or fifth size is labelled, the
// first and the last always.
void sizeAxis(std::string& out, const Frame& f);
// A horizontal grid line at `y` with its label.
void yGridLine(std::string& out, const Frame& f, double y, const std::string& label);
// The y axis title, rotated.
void yTitle(std::string& out, const Frame& f, const char* title);

} // namespace fftlog
