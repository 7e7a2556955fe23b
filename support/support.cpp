#include "support/support.hpp"

#include "support/logformat.hpp"

#include <cstdio>
#include <cstring>

namespace support {

char configdata[2 * halfSize];
std::size_t configLength[2];
char timeday[timedaySize];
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

// Fills one half from its file: the file's first bytes, or the message of
// a file that cannot be opened or yields none.  False when it cannot be
// opened.
bool readDetails(int half, const char* path, const char* cannotOpen, const char* noData)
{
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        putText(half, cannotOpen);
        return false;
    }
    char* dst = configdata + static_cast<std::size_t>(half) * halfSize;
    configLength[half] = std::fread(dst, 1, halfSize, file);
    std::fclose(file);
    if (configLength[half] == 0)
        putText(half, noData);
    return true;
}

} // namespace

int getDetails(const char* cpuinfoPath, const char* versionPath)
{
    const bool cpuinfo = readDetails(0, cpuinfoPath, " Cannot open /proc/cpuinfo\n",
                                     " No data read from /proc/cpuinfo\n");
    const bool version = readDetails(1, versionPath, " Cannot open /proc/version\n",
                                     " No data read from /proc/version\n");
    return cpuinfo && version ? 0 : 1;
}

void stampTimeday(const std::tm* tm)
{
    const char* text = tm != nullptr ? std::asctime(tm) : nullptr;
    if (text == nullptr)
        text = logformat::unknownDate; // the newline follows below
    // asctime's text is 25 bytes for the years 1000 to 9999 and longer for
    // a later year; timeday holds the widest that a tm of localtime gives.
    // A longer text (fields out of their ranges) is cut, keeping the closing
    // newline on which the header and the report rely.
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
