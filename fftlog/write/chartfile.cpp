#include "fftlog/write/chartfile.hpp"

#include "fftlog/text/textutil.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fftlog {

std::string chartTarget(const std::string& path)
{
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path;
    std::string target = real;
    std::free(real);
    return target;
}

bool writeChart(const std::string& path, const std::string& text)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = folder + (slash == std::string::npos ? "/" : "") + "." + base + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
        else if (n == 0)
            errno = ENOSPC;
    }
    ok = ok && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    if (ok)
        error = errno;
    unlink(temp.c_str());
    errno = error;
    return false;
}

const OwnFile& svgChart()
{
    static const OwnFile chart{"SVG chart", [](std::string_view start) {
                                   return start.substr(0, 5) == "<?xml" ||
                                          start.substr(0, 4) == "<svg";
                               }};
    return chart;
}

std::string chartRefusal(const std::string& path, const std::vector<std::string>& files,
                         const OwnFile& own)
{
    struct stat target {};
    if (stat(path.c_str(), &target) != 0)
        return {}; // a new file, or one that the write will name the failure of
    for (const std::string& file : files) {
        struct stat input {};
        if (stat(file.c_str(), &input) == 0 && input.st_dev == target.st_dev &&
            input.st_ino == target.st_ino)
            return "is the log " + printable(file) +
                   ", which fftlog reads; fftlog never writes over a log: name another file";
    }
    if (!S_ISREG(target.st_mode))
        return std::string("is not a regular file; it goes to a new file or over an ") + own.what;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return std::string("cannot be read to see whether it is a chart: ") + std::strerror(errno);
    char start[4096];
    const std::size_t n = std::fread(start, 1, sizeof start, f);
    std::fclose(f);
    if (n == 0 || own.isOne(std::string_view(start, n)))
        return {};
    return std::string("exists and is not an ") + own.what +
           "; name another file, or remove it first";
}

} // namespace fftlog
