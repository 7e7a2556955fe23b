// The dates of the log.
#include "fftlog/read/date.hpp"

#include "fftlog/read/reader.hpp"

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

} // namespace

bool validDate(std::string_view d)
{
    if (d.size() != dateLength)
        return false;
    if (d[3] != ' ' || d[7] != ' ' || d[10] != ' ' || d[13] != ':' || d[16] != ':' || d[19] != ' ')
        return false;
    if (std::find(std::begin(weekdays), std::end(weekdays), d.substr(0, 3)) == std::end(weekdays))
        return false;
    if (monthIndex(d.substr(4, 3)) < 0)
        return false;
    if (!(d[8] == ' ' || isDigit(d[8])) || !isDigit(d[9]))
        return false;
    for (std::size_t i : {11u, 12u, 14u, 15u, 17u, 18u, 20u, 21u, 22u, 23u})
        if (!isDigit(d[i]))
            return false;
    const int day = twoDigits(d, 8);
    return day >= 1 && day <= 31 && twoDigits(d, 11) <= 23 && twoDigits(d, 14) <= 59 &&
           twoDigits(d, 17) <= 60;
}

} // namespace reading

using namespace reading;

std::string isoDate(std::string_view d)
{
    if (!validDate(d))
        return std::string(d);
    char iso[32];
    std::snprintf(iso, sizeof iso, "%.4s-%02d-%02d %.8s", d.data() + 20,
                  monthIndex(d.substr(4, 3)) + 1, twoDigits(d, 8), d.data() + 11);
    return iso;
}

} // namespace fftlog
