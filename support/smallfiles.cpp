#include "support/smallfiles.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace support::files {

char path[maxRootSize + 128];
char text[2048];

namespace {

long readUpTo(int fd, char* into, long room, bool (*more)(const char*, long))
{
    long got = 0;
    while (got < room && (more == nullptr || got == 0 || more(into, got))) {
        const ssize_t n = read(fd, into + got, static_cast<std::size_t>(room - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

int digitValue(char c, int base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

long readInto(char* into, std::size_t size, bool (*more)(const char*, long))
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st {};
    long got = -1;
    const long room = static_cast<long>(size) - 1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        got = readUpTo(fd, into, room, more);
    close(fd);
    if (got <= 0 || std::memchr(into, '\0', static_cast<std::size_t>(got)))
        return -1;
    into[got] = '\0';
    return got;
}

bool readText(bool whole)
{
    const long got = readInto(text, sizeof text);
    return got > 0 && !(whole && got == static_cast<long>(sizeof text) - 1);
}

bool nextNumber(const char*& p, int base, long long lo, long long hi, long long& out)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    const bool negative = base == 10 && *p == '-';
    if (negative)
        ++p;
    long long value = 0;
    const char* start = p;
    for (int d; (d = digitValue(*p, base)) >= 0; ++p) {
        if (value > (maxCount - d) / base)
            return false; // too long a number: never multiplied past the range
        value = value * base + d;
    }
    if (p == start || (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\0'))
        return false;
    value = negative ? -value : value;
    out = value;
    return value >= lo && value <= hi;
}

bool atEnd(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '\n')
        ++p;
    return *p == '\0';
}

bool readNumber(int base, long long lo, long long hi, long long& out)
{
    if (!readText(true))
        return false;
    const char* p = text;
    return nextNumber(p, base, lo, hi, out) && atEnd(p);
}

bool readWord(char* out, std::size_t size)
{
    if (!readText(true))
        return false;
    std::size_t length = 0;
    while (text[length] > ' ' && text[length] < 127)
        ++length;
    if (length == 0 || length >= size || !atEnd(text + length))
        return false;
    std::memcpy(out, text, length);
    out[length] = '\0';
    return true;
}

} // namespace support::files
