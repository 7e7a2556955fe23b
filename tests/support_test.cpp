// Host details from files the test makes, the date stamp and the pass clock.
#include "kit/report.hpp"
#include "scratch.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

// Printable text of `size` bytes in lines, different for each seed.
std::string makeText(std::size_t size, char seed)
{
    std::string text;
    for (int line = 0; text.size() < size; ++line)
        text += std::string(1, seed) + " line " + std::to_string(line) + " of the host text\n";
    text.resize(size);
    return text;
}

std::string half(int h)
{
    return {support::detailsText(h), static_cast<std::size_t>(support::detailsLength(h))};
}

class Details : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(scratch_.dir().empty()); }

    // Writes the file, or removes it for std::nullopt; returns its path.
    std::string place(const char* name, const std::optional<std::string>& text)
    {
        const std::string path = scratch_.path(name);
        std::filesystem::remove(path);
        if (text)
            testing_support::writeFile(path, *text);
        return path;
    }

private:
    testing_support::Scratch scratch_;
};

TEST_F(Details, HalvesFromFiles)
{
    const std::string longCpu = makeText(1500, 'c');
    const std::string longVersion = makeText(2000, 'v');
    const std::string cpu1024 = makeText(1024, 'C');
    const std::string version1024 = makeText(1024, 'V');
    const std::string cpu = "processor\t: 0\nmodel name\t: ARMv7 Processor rev 5 (v7l)\n";
    const std::string version = "Linux version 6.1.21-v7+ (gcc 12) #1642 SMP\n";
    const std::string cannotCpu = " Cannot open /proc/cpuinfo\n";
    const std::string cannotVersion = " Cannot open /proc/version\n";
    const std::string noCpu = " No data read from /proc/cpuinfo\n";
    const std::string noVersion = " No data read from /proc/version\n";
    using Text = std::optional<std::string>;

    struct Case {
        const char* name;
        Text cpuinfo, version; // std::nullopt: the file is missing
        int result;
        std::string half0, half1;
    };
    const Case cases[] = {
        {"short files", cpu, version, 0, cpu, version},
        {"long cpuinfo", longCpu, version, 0, longCpu.substr(0, 1024), version},
        {"both exactly 1024 bytes", cpu1024, version1024, 0, cpu1024, version1024},
        {"both longer", longCpu, longVersion, 0, longCpu.substr(0, 1024),
         longVersion.substr(0, 1024)},
        {"empty cpuinfo", "", version, 0, noCpu, version},
        {"empty version", cpu, "", 0, cpu, noVersion},
        {"both empty", "", "", 0, noCpu, noVersion},
        // Each file is read on its own: one that cannot be opened costs only
        // its own half.
        {"missing cpuinfo", std::nullopt, version, 1, cannotCpu, version},
        {"missing version", cpu, std::nullopt, 1, cpu, cannotVersion},
        {"missing version, long cpuinfo", longCpu, std::nullopt, 1, longCpu.substr(0, 1024),
         cannotVersion},
        {"both missing", std::nullopt, std::nullopt, 1, cannotCpu, cannotVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both halves full from an earlier call: nothing of it may show.
        ASSERT_EQ(support::getDetails(place("cpuinfo", longVersion).c_str(),
                                      place("version", longCpu).c_str()),
                  0);

        const std::string cpuPath = place("cpuinfo", c.cpuinfo);
        const std::string versionPath = place("version", c.version);
        EXPECT_EQ(support::getDetails(cpuPath.c_str(), versionPath.c_str()), c.result);
        EXPECT_EQ(half(0), c.half0);
        EXPECT_EQ(half(1), c.half1);
    }

    // The halves are the two 1024-byte parts of configdata: two full halves
    // lie side by side, neither running into the other.
    EXPECT_EQ(support::detailsText(0), support::configdata);
    EXPECT_EQ(support::detailsText(1), support::configdata + 1024);
    support::getDetails(place("cpuinfo", cpu1024).c_str(), place("version", version1024).c_str());
    EXPECT_EQ(std::string(support::configdata, sizeof support::configdata), cpu1024 + version1024);
}

// --- date stamp -----------------------------------------------------------

std::tm makeTm(int year, int mon, int mday, int hour, int min, int sec, int wday)
{
    std::tm t{};
    t.tm_year = year;
    t.tm_mon = mon;
    t.tm_mday = mday;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    t.tm_wday = wday;
    return t;
}

// The asctime text of every year that a tm holds, whole; a longer text
// (fields out of their ranges) is cut to 31 characters and keeps its closing
// newline; no text at all gives "Unknown date\n".  The stamp is always
// zero-terminated inside timeday and ends in a newline.
TEST(Timeday, StampTexts)
{
    struct Case {
        const char* name;
        std::optional<std::tm> tm;
        const char* text;
    };
    const Case cases[] = {
        {"2006", makeTm(106, 0, 2, 3, 4, 5, 1), "Mon Jan  2 03:04:05 2006\n"},
        {"9999", makeTm(8099, 11, 31, 23, 59, 59, 5), "Fri Dec 31 23:59:59 9999\n"},
        {"10000", makeTm(8100, 0, 1, 0, 0, 0, 6), "Sat Jan  1 00:00:00 10000\n"},
        {"28 characters", makeTm(1000000 - 1900, 0, 1, 0, 0, 0, 6),
         "Sat Jan  1 00:00:00 1000000\n"},
        {"year INT_MAX", makeTm(INT_MAX - 1900, 0, 2, 3, 4, 5, 1),
         "Mon Jan  2 03:04:05 2147483647\n"},
        {"the earliest year fills timeday", makeTm(INT_MIN, 0, 2, 3, 4, 5, 1),
         "Mon Jan  2 03:04:05 -2147481748\n"},
        {"a day out of range is cut", makeTm(INT_MIN, 0, INT_MIN, 3, 4, 5, 1),
         "Mon Jan-2147483648 03:04:05 -21\n"},
        // asctime gives no text when the year does not fit an int.
        {"tm_year INT_MAX", makeTm(INT_MAX, 0, 2, 3, 4, 5, 1), "Unknown date\n"},
        {"no time", std::nullopt, "Unknown date\n"},
    };
    for (const Case& c : cases) {
        std::memset(support::timeday, '#', sizeof support::timeday);
        support::stampTimeday(c.tm ? &*c.tm : nullptr);
        const void* zero = std::memchr(support::timeday, '\0', sizeof support::timeday);
        ASSERT_NE(zero, nullptr) << c.name;
        EXPECT_STREQ(support::timeday, c.text) << c.name;
    }
}

TEST(Timeday, LocalTimeIsAnAsctimeStamp)
{
    std::memset(support::timeday, '#', sizeof support::timeday);
    support::local_time();
    ASSERT_NE(std::memchr(support::timeday, '\0', sizeof support::timeday), nullptr);
    EXPECT_TRUE(testing_support::isDateLine(support::timeday)) << support::timeday;
}

// --- pass clock -----------------------------------------------------------

// The start reading of the monotonic clock as seconds in double precision;
// the interval from the difference of the two readings' fields; never
// negative.
TEST(Clock, StartSecondsAndInterval)
{
    timespec before{}, after{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    ASSERT_EQ(support::start_time(), 0);
    clock_gettime(CLOCK_MONOTONIC, &after);
    const timespec first = support::tp1;
    EXPECT_EQ(support::startReading.tv_sec, first.tv_sec);
    EXPECT_EQ(support::startReading.tv_nsec, first.tv_nsec);
    EXPECT_EQ(support::startSecs,
              static_cast<double>(first.tv_sec) + static_cast<double>(first.tv_nsec) / 1e9);
    EXPECT_GE(support::interval(before, first), 0.0);
    EXPECT_GE(support::interval(first, after), 0.0);

    ASSERT_EQ(support::end_time(), 0);
    EXPECT_EQ(support::secs, support::interval(first, support::tp1));
    EXPECT_GE(support::secs, 0.0);
}

// Made readings of today's dates: every interval to the nanosecond, where
// the difference of the two readings as seconds since 1970 moves in steps
// of 238 ns.
TEST(Clock, IntervalKeepsNanoseconds)
{
    struct Case {
        timespec from, to;
        double seconds;
    };
    const std::time_t t = 1798761600; // 2027-01-01
    const Case cases[] = {
        {{t, 0}, {t, 1}, 1e-9},
        {{t, 123456789}, {t, 123457789}, 1e-6},
        {{t, 999999999}, {t + 1, 0}, 1e-9},
        {{t, 999999000}, {t + 1, 6000}, 7e-6},
        {{t, 500}, {t + 2, 400}, 2 - 1e-7},
        {{t, 42}, {t, 42}, 0},
    };
    for (const Case& c : cases) {
        const double got = support::interval(c.from, c.to);
        EXPECT_NEAR(got, c.seconds, 1e-15) << c.from.tv_nsec << " .. " << c.to.tv_nsec;
    }
}

} // namespace
