// The dates of the log.
#include "fftlog/read/date.hpp"

#include "fftlog/read/run.hpp"
#include "support/logformat.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace fftlog {

namespace reading {

namespace {

int twoDigits(std::string_view s, std::size_t at)
{
    const char a = s[at] == ' ' ? '0' : s[at];
    return (a - '0') * 10 + (s[at + 1] - '0');
}

constexpr std::string_view weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::string_view months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int monthIndex(std::string_view m)
{
    for (int i = 0; i < 12; ++i)
        if (months[i] == m)
            return i;
    return -1;
}

// "Mon Dec 21 08:50:14 ": the 20 characters before the year.
bool dateBeforeYear(std::string_view d)
{
    if (d.size() < 20 || d[3] != ' ' || d[7] != ' ' || d[10] != ' ' || d[13] != ':' ||
        d[16] != ':' || d[19] != ' ')
        return false;
    if (std::find(std::begin(weekdays), std::end(weekdays), d.substr(0, 3)) == std::end(weekdays))
        return false;
    if (monthIndex(d.substr(4, 3)) < 0)
        return false;
    if (!(d[8] == ' ' || isDigit(d[8])) || !isDigit(d[9]))
        return false;
    for (std::size_t i : {11u, 12u, 14u, 15u, 17u, 18u})
        if (!isDigit(d[i]))
            return false;
    const int day = twoDigits(d, 8);
    return day >= 1 && day <= 31 && twoDigits(d, 11) <= 23 && twoDigits(d, 14) <= 59 &&
           twoDigits(d, 17) <= 60;
}

} // namespace

std::size_t dateLength(std::string_view text)
{
    const std::string_view unknown = logformat::unknownDate;
    if (text.substr(0, unknown.size()) == unknown)
        return unknown.size();
    if (!dateBeforeYear(text))
        return 0;
    const std::size_t digits = text.size() > 20 && text[20] == '-' ? 21 : 20;
    std::size_t end = digits;
    while (end < text.size() && end - digits < 10 && isDigit(text[end]))
        ++end;
    const std::size_t least = digits == 20 ? 4 : 1;
    return end - digits >= least && (end == text.size() || !isDigit(text[end])) ? end : 0;
}

} // namespace reading

using namespace reading;

std::string isoDate(std::string_view d)
{
    if (!validDate(d) || d == logformat::unknownDate)
        return std::string(d);
    char iso[48];
    std::snprintf(iso, sizeof iso, "%.*s-%02d-%02d %.8s", static_cast<int>(d.size() - 20),
                  d.data() + 20, monthIndex(d.substr(4, 3)) + 1, twoDigits(d, 8), d.data() + 11);
    return iso;
}

} // namespace fftlog
