#include "fftlog/read/input.hpp"

#include "fftlog/text/textutil.hpp"

#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <sys/stat.h>

namespace fftlog {

bool openInput(const std::string& name, Input& input)
{
    input.name = name;
    input.stream = std::fopen(name.c_str(), "rb");
    struct stat st {};
    if (input.stream != nullptr && fstat(fileno(input.stream), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(input.stream);
        input.stream = nullptr;
        errno = EISDIR;
    }
    if (input.stream == nullptr) {
        std::fprintf(stderr, "fftlog: cannot read %s: %s\n", printable(name).c_str(),
                     std::strerror(errno));
        return false;
    }
    const int fd = fileno(input.stream);
    if (flock(fd, LOCK_SH | LOCK_NB) == 0)
        flock(fd, LOCK_UN);
    else
        input.inUse = errno == EWOULDBLOCK;
    return true;
}

} // namespace fftlog
