// What the tests of fftlog's charts share: the chart tools of the build
// machine, an SVG's size and attributes, the size of a PNG, and the texts
// of a chart as drawn with the charts' font metrics, and which of them
// overlap.
#pragma once

#include "fftlog/chart/svg.hpp"
#include "kit/skip.hpp"
#include "scratch.hpp"

#include <string>
#include <utility>
#include <vector>

namespace fftlog_test {

using testing_support::Outcome;

// A chart tool that configuration found on the build machine ("" when it
// did not).
#define REQUIRE_TOOL(path, name)                                                                   \
    do {                                                                                           \
        if (std::string(path).empty())                                                             \
            FFTBENCH_SKIP(testing_support::Lack::tool,                                             \
                          name " was not found when the build was configured");                    \
    } while (false)

inline Outcome runTool(const std::string& dir, const std::vector<std::string>& argv, bool target)
{
    testing_support::Command c;
    if (target)
        c.argv = testing_support::emulator();
    c.argv.insert(c.argv.end(), argv.begin(), argv.end());
    c.cwd = dir;
    return testing_support::runCommand(c);
}

struct Svg {
    std::string text;
    double width = 0;
    double height = 0;
};

inline std::string attribute(const std::string& tag, const std::string& name)
{
    const std::size_t at = tag.find(" " + name + "=\"");
    if (at == std::string::npos)
        return "";
    const std::size_t from = at + name.size() + 3;
    return tag.substr(from, tag.find('"', from) - from);
}

inline Svg svgOf(const std::string& text)
{
    Svg s{text};
    const std::size_t open = text.find("<svg ");
    const std::string tag = text.substr(open, text.find('>', open) - open);
    s.width = std::stod(attribute(tag, "width"));
    s.height = std::stod(attribute(tag, "height"));
    return s;
}

// Width and height of a PNG from its header.
inline std::pair<unsigned, unsigned> pngSize(const std::string& png)
{
    auto word = [&](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = v << 8 | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    if (png.size() < 24 || png.compare(1, 3, "PNG") != 0)
        return {0, 0};
    return {word(16), word(20)};
}

struct DrawnText {
    std::string text;
    std::string cls;
    double left = 0;
    double right = 0;
    double y = 0;    // the baseline
    double size = 0; // px
};

inline std::string unescaped(std::string s)
{
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}})
        for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
            s.replace(at, from.size(), to);
    return s;
}

// The texts of a chart as drawn: where each begins and ends with the
// charts' font metrics.
inline std::vector<DrawnText> drawnTexts(const std::string& svg)
{
    std::vector<DrawnText> found;
    for (std::size_t at = svg.find("<text "); at != std::string::npos;
         at = svg.find("<text ", at + 1)) {
        const std::string tag = svg.substr(at, svg.find('>', at) - at);
        if (!attribute(tag, "transform").empty())
            continue; // the rotated axis title
        const std::size_t start = svg.find('>', at) + 1;
        DrawnText t{unescaped(svg.substr(start, svg.find("</text>", start) - start)),
                    attribute(tag, "class")};
        const std::string size = attribute(tag, "font-size");
        const double width =
            fftlog::pixelWidth(t.text, size.empty() ? fftlog::fontSize : std::stod(size),
                               attribute(tag, "font-weight") == "bold");
        const std::string anchor = attribute(tag, "text-anchor");
        const double x = std::stod(attribute(tag, "x"));
        t.left = anchor == "end" ? x - width : anchor == "middle" ? x - width / 2 : x;
        t.right = t.left + width;
        t.y = std::stod(attribute(tag, "y"));
        t.size = size.empty() ? fftlog::fontSize : std::stod(size);
        found.push_back(t);
    }
    return found;
}

// Each two texts of a chart that overlap, with the charts' font metrics: a
// text takes its width and, from its baseline, 0.76 of its size up and 0.24
// down (DejaVu Sans's ascent and descent).
inline std::vector<std::string> overlappingTexts(const std::string& svg)
{
    std::vector<std::string> found;
    const std::vector<DrawnText> drawn = drawnTexts(svg);
    for (std::size_t i = 0; i < drawn.size(); ++i)
        for (std::size_t j = i + 1; j < drawn.size(); ++j) {
            const DrawnText& a = drawn[i];
            const DrawnText& b = drawn[j];
            const bool across = a.left < b.right && b.left < a.right;
            const bool down = a.y - 0.76 * a.size < b.y + 0.24 * b.size &&
                              b.y - 0.76 * b.size < a.y + 0.24 * a.size;
            if (across && down)
                found.push_back(a.text + " at " + std::to_string(a.left) + ".." +
                                std::to_string(a.right) + ", " + std::to_string(a.y) + " and " +
                                b.text + " at " + std::to_string(b.left) + ".." +
                                std::to_string(b.right) + ", " + std::to_string(b.y));
        }
    return found;
}

} // namespace fftlog_test
