#include "support/support.hpp"

#include <cstdio>
#include <cstring>

namespace support {

char configdata[2 * halfSize];
std::size_t configLength[2];
char timeday[30];
timespec tp1;
timespec startReading;
double startSecs;
double secs;
ClockReader readClock = clock_gettime;

namespace {

void putText(int half, const char* text)
{
    char* dst = configdata + static_cast<std::size_t>(half) * halfSize;
    std::size_t length = std::strlen(text);
    if (length > halfSize)
        length = halfSize;
    std::memcpy(dst, text, length);
    configLength[half] = length;
}

// Reads up to one half's worth of the open file into that half.
void readHalf(int half, std::FILE* file)
{
    char* dst = configdata + static_cast<std::size_t>(half) * halfSize;
    configLength[half] = std::fread(dst, 1, halfSize, file);
}

} // namespace

int getDetails(const char* cpuinfoPath, const char* versionPath)
{
    configLength[0] = 0;
    configLength[1] = 0;

    std::FILE* cpuinfo = std::fopen(cpuinfoPath, "r");
    if (cpuinfo == nullptr) {
        putText(0, " Cannot open /proc/cpuinfo\n");
        return 1;
    }
    readHalf(0, cpuinfo);
    std::fclose(cpuinfo);
    if (configLength[0] == 0)
        putText(0, " No data read from /proc/cpuinfo\n");

    std::FILE* version = std::fopen(versionPath, "r");
    if (version == nullptr) {
        putText(1, " Cannot open /proc/version\n");
        return 1;
    }
    readHalf(1, version);
    std::fclose(version);
    if (configLength[1] == 0)
        putText(1, " No data read from /proc/version\n");
    return 0;
}

void stampTimeday(const std::tm* tm)
{
    const char* text = tm != nullptr ? std::asctime(tm) : nullptr;
    if (text == nullptr)
        text = "Unknown date\n";
    // asctime's text is 25 bytes for the years 1000 to 9999, but longer for
    // a later year: copy what fits and keep the closing newline, on which
    // the header and the report rely.
    std::size_t length = std::strlen(text);
    if (length > sizeof timeday - 2)
        length = sizeof timeday - 2;
    std::memcpy(timeday, text, length);
    if (length == 0 || timeday[length - 1] != '\n')
        timeday[length++] = '\n';
    timeday[length] = '\0';
}

void local_time()
{
    const std::time_t now = std::time(nullptr);
    stampTimeday(std::localtime(&now));
}

int start_time()
{
    const int status = readClock(CLOCK_MONOTONIC, &tp1);
    startReading = tp1;
    startSecs = static_cast<double>(tp1.tv_sec) + static_cast<double>(tp1.tv_nsec) / 1e9;
    return status;
}

int end_time()
{
    const int status = readClock(CLOCK_MONOTONIC, &tp1);
    secs = interval(startReading, tp1);
    return status;
}

double interval(const timespec& from, const timespec& to)
{
    return static_cast<double>(to.tv_sec - from.tv_sec) +
           static_cast<double>(to.tv_nsec - from.tv_nsec) / 1e9;
}

} // namespace support
