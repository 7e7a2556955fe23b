// The report's lines read back.
#include "fftlog/read/lineparse.hpp"

#include "fftlog/read/date.hpp"
#include "fftlog/read/logtext.hpp"
#include "fftlog/text/textutil.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace fftlog::reading {

bool parseDouble(std::string_view s, double& value)
{
    if (s.empty())
        return false;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last;
}

// Row r of the report: "%5d" with the size in K, then six "%10.3f" times.
// The times are taken as "[-]digits.ddd" one after another, so that a time
// too wide for its field (which then runs into its neighbour) still reads;
// the row must then be exactly what the program prints for those values.
bool parseRow(std::string_view line, int row, std::array<double, logformat::columns>& ms)
{
    char expected[128];
    std::snprintf(expected, sizeof expected, "%5d", logformat::sizeK(row));
    const std::string_view head = expected;
    if (line.substr(0, head.size()) != head)
        return false;
    std::size_t p = head.size();
    for (double& v : ms) {
        while (p < line.size() && line[p] == ' ')
            ++p;
        const std::size_t start = p;
        if (p < line.size() && line[p] == '-')
            ++p;
        const std::size_t digits = p;
        while (p < line.size() && isDigit(line[p]))
            ++p;
        if (p == digits || p >= line.size() || line[p] != '.')
            return false;
        ++p;
        for (int i = 0; i < 3; ++i, ++p)
            if (p >= line.size() || !isDigit(line[p]))
                return false;
        if (!parseDouble(line.substr(start, p - start), v) || !std::isfinite(v))
            return false;
    }
    if (p != line.size())
        return false;
    logformat::printRow(expected, sizeof expected, logformat::sizeK(row), ms);
    return line == expected;
}

// A check line: seven blanks, then " SP %14e  %10e  %10e" (or DP).
bool parseCheck(std::string_view line, int precision, Check& check)
{
    if (line.substr(0, checkIndent.size()) != checkIndent)
        return false;
    const std::string_view body = line.substr(checkIndent.size());
    const std::string head = std::string(" ") + logformat::precisionName(precision) + " ";
    if (body.substr(0, head.size()) != head)
        return false;
    double values[3] = {};
    std::size_t p = head.size();
    for (double& v : values) {
        while (p < body.size() && body[p] == ' ')
            ++p;
        const std::size_t start = p;
        while (p < body.size() && body[p] != ' ')
            ++p;
        if (!parseDouble(body.substr(start, p - start), v))
            return false;
    }
    if (p != body.size())
        return false;
    char again[128];
    std::snprintf(again, sizeof again,
                  precision == SP ? logformat::checkFormatSP : logformat::checkFormatDP, values[0],
                  values[1], values[2]);
    if (body != again)
        return false;
    check.square = values[0];
    check.maximum = values[1];
    check.average = values[2];
    check.line = std::string(body);
    return true;
}

// A verdict line: " Check outside the limits: %4dK %s pass %d %14e  %10e  %10e".
bool parseVerdict(std::string_view line, FailedCheck& f)
{
    std::string_view rest = line.substr(verdictPrefix.size());
    std::string_view words[7];
    for (std::string_view& w : words) {
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        w = rest.substr(0, end);
        rest.remove_prefix(end);
        if (w.empty())
            return false;
    }
    if (!rest.empty() || words[0].size() < 2 || words[0].back() != 'K' || words[2] != "pass")
        return false;
    int row = 0;
    while (row < logformat::sizeCount && words[0] != std::to_string(logformat::sizeK(row)) + "K")
        ++row;
    const int precision = words[1] == "SP" ? SP : words[1] == "DP" ? DP : -1;
    const int pass = words[3].size() == 1 ? words[3][0] - '0' : 0;
    if (row == logformat::sizeCount || precision < 0 || pass < 1 || pass > logformat::passes ||
        !parseDouble(words[4], f.square) || !parseDouble(words[5], f.maximum) ||
        !parseDouble(words[6], f.average))
        return false;
    f.sizeK = logformat::sizeK(row);
    f.precision = precision;
    f.pass = pass;
    char again[192];
    std::snprintf(again, sizeof again, logformat::verdictFormat, f.sizeK,
                  logformat::precisionName(precision), pass, f.square, f.maximum, f.average);
    const std::string_view printed = again;
    return printed.size() == line.size() + 1 && printed.substr(0, line.size()) == line;
}

int conditionKind(std::string_view line)
{
    for (int k = 0; k < logformat::conditionKindCount; ++k)
        if (line.rfind(logformat::conditionKinds[k].prefix, 0) == 0)
            return k;
    return -1;
}

namespace {

// The text of a format before its "%s".
std::string_view leadOf(std::string_view format) { return format.substr(0, format.find("%s")); }

// The next whole number in `s` from `at` on (advancing `at` past it).
bool nextNumber(std::string_view s, std::size_t& at, int& value)
{
    at = s.find_first_of("0123456789", at);
    if (at == std::string_view::npos)
        return false;
    const auto [ptr, ec] = std::from_chars(s.data() + at, s.data() + s.size(), value);
    at = static_cast<std::size_t>(ptr - s.data());
    return ec == std::errc();
}

} // namespace

KindsLine parseKinds(std::string_view line, std::string& name)
{
    const std::string_view moved = leadOf(logformat::kindsMovedFormat);
    if (line.rfind(moved, 0) == 0 && line.size() > moved.size())
        return KindsLine::moved;
    const std::string_view one = leadOf(logformat::kindsFormat);
    const std::size_t open = line.rfind(" (");
    if (line.rfind(one, 0) != 0 || open == std::string_view::npos || open <= one.size())
        return KindsLine::other;
    std::size_t at = open;
    int members = 0;
    int processors = 0;
    if (!nextNumber(line, at, members) || !nextNumber(line, at, processors))
        return KindsLine::other;
    const std::string kind(line.substr(one.size(), open - one.size()));
    if (formatted(logformat::kindsFormat, kind.c_str(), members, processors) !=
        std::string(line) + "\n")
        return KindsLine::other;
    name = kind;
    return KindsLine::one;
}

} // namespace fftlog::reading
