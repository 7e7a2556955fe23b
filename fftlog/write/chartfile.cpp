#include "fftlog/write/chartfile.hpp"

#include "fftlog/text/textutil.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fftlog {

namespace {

// The folder of `path`, ending in '/' ("./" for a bare name).
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// The protected_symlinks rule: a link in a sticky world-writable folder is
// followed only by its owner, or when the folder's owner owns it too.
bool mayFollow(const struct stat& link, const std::string& folder)
{
    struct stat dir {};
    return stat(folder.c_str(), &dir) != 0 || (dir.st_mode & S_ISVTX) == 0 ||
           (dir.st_mode & S_IWOTH) == 0 || link.st_uid == geteuid() || link.st_uid == dir.st_uid;
}

// Follows the symbolic links at `path` (not those of the folders on the way,
// which the system follows) to the name they end at; `refusal` names a link
// that must not be followed.
std::string followLinks(std::string path, std::string& refusal)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat link {};
        if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return path;
        const std::string folder = folderOf(path);
        if (!mayFollow(link, folder)) {
            refusal = "is a symbolic link in a sticky folder, owned neither by you nor by the "
                      "folder's owner: not followed; name the file itself";
            return path;
        }
        char to[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), to, sizeof to);
        if (n <= 0 || static_cast<std::size_t>(n) == sizeof to)
            return path;
        path = to[0] == '/' ? std::string(to, static_cast<std::size_t>(n))
                            : folder + std::string(to, static_cast<std::size_t>(n));
    }
    refusal = "is a chain of too many symbolic links";
    return path;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether this user can give a new file the owner and group of `old`.
bool canKeepOwner(const struct stat& old)
{
    if (geteuid() == 0)
        return true;
    if (old.st_uid != geteuid())
        return false;
    if (old.st_gid == getegid())
        return true;
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (count > 0 && getgroups(count, groups.data()) == count)
        for (const gid_t group : groups)
            if (group == old.st_gid)
                return true;
    return false;
}

// Why the file already at `path` is not `own` to replace, if it is not.
std::string notOwn(const std::string& path, const OwnFile& own)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return std::string("cannot be read to see whether it is an ") + own.what + ": " +
               std::strerror(errno);
    char start[4096];
    const std::size_t n = std::fread(start, 1, sizeof start, f);
    std::fclose(f);
    if (n == 0 || own.isOne(std::string_view(start, n)))
        return {};
    return std::string("exists and is not an ") + own.what +
           "; name another file, or remove it first";
}

constexpr std::size_t none = std::string_view::npos;

// Where the text after the first `close` from `from` begins; none when there
// is no `close`.
std::size_t after(std::string_view s, std::size_t from, std::string_view close)
{
    const std::size_t at = from == none ? none : s.find(close, from);
    return at == none ? none : at + close.size();
}

// Skips what may stand before the root element from `at`: white space, an
// XML declaration and other processing instructions, comments and a
// document type (with its internal subset).  none when one is not closed.
std::size_t skipProlog(std::string_view s, std::size_t at)
{
    for (;;) {
        at = s.find_first_not_of(" \t\r\n", at);
        if (at == none)
            return none;
        if (s.compare(at, 4, "<!--") == 0) {
            at = after(s, at + 4, "-->");
        } else if (s.compare(at, 2, "<?") == 0) {
            at = after(s, at + 2, "?>");
        } else if (s.compare(at, 9, "<!DOCTYPE") == 0) {
            const std::size_t subset = s.find_first_of("[>", at);
            at = subset != none && s[subset] == '[' ? after(s, after(s, subset, "]"), ">")
                                                    : after(s, subset, ">");
        } else {
            return at;
        }
    }
}

// The temporary file of the chart being written, for the signal handler.
char pendingName[PATH_MAX];
volatile std::sig_atomic_t pending = 0;
constexpr int endingSignals[] = {SIGINT, SIGTERM};

extern "C" void removePending(int signal)
{
    if (pending != 0)
        unlink(pendingName);
    std::signal(signal, SIG_DFL);
    std::raise(signal); // ends the program once the handler returns
}

// While it lives, SIGINT and SIGTERM (unless they are ignored) remove the
// temporary file that make() created before they end the program.
class PendingFile {
public:
    PendingFile()
    {
        for (std::size_t k = 0; k < std::size(endingSignals); ++k) {
            sigaction(endingSignals[k], nullptr, &old_[k]);
            struct sigaction remove {};
            remove.sa_handler = removePending;
            sigemptyset(&remove.sa_mask);
            if (old_[k].sa_handler != SIG_IGN)
                sigaction(endingSignals[k], &remove, nullptr);
        }
    }
    ~PendingFile()
    {
        hold(SIG_BLOCK);
        pending = 0;
        for (std::size_t k = 0; k < std::size(endingSignals); ++k)
            sigaction(endingSignals[k], &old_[k], nullptr);
        hold(SIG_UNBLOCK);
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // mkstemp of `temp`, with the signals held until the handler knows the
    // name.
    int make(std::string& temp)
    {
        hold(SIG_BLOCK);
        const int fd = mkstemp(temp.data());
        if (fd >= 0 && temp.size() < sizeof pendingName) {
            std::memcpy(pendingName, temp.c_str(), temp.size() + 1);
            pending = 1;
        }
        hold(SIG_UNBLOCK);
        return fd;
    }

private:
    static void hold(int how)
    {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal : endingSignals)
            sigaddset(&set, signal);
        sigprocmask(how, &set, nullptr);
    }

    struct sigaction old_[std::size(endingSignals)]{};
};

// A mkstemp template beside `path`: "." and the name, cut so that the whole
// stays within the folder's limit on a name, then ".XXXXXX".
std::string temporaryName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const long limit = pathconf(folderOf(path).c_str(), _PC_NAME_MAX);
    const std::size_t room = limit > 16 ? static_cast<std::size_t>(limit) - 8 : 8;
    return path.substr(0, path.size() - base.size()) + "." + base.substr(0, room) + ".XXXXXX";
}

// The mode and owner of the chart replaced (`old`), or a new file's mode.
bool takeOwnerAndMode(int fd, const struct stat* old)
{
    if (old == nullptr) {
        const mode_t mask = umask(0);
        umask(mask);
        return fchmod(fd, 0666 & ~mask) == 0;
    }
    struct stat made {};
    if (fstat(fd, &made) != 0)
        return false;
    if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
        fchown(fd, old->st_uid, old->st_gid) != 0)
        return false;
    return fchmod(fd, old->st_mode & 07777) == 0;
}

bool writeAll(int fd, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool writeChart(const std::string& path, const std::string& text)
{
    struct stat old {};
    const bool replacing = stat(path.c_str(), &old) == 0;
    std::string temp = temporaryName(path);
    PendingFile pendingFile;
    const int fd = pendingFile.make(temp);
    if (fd < 0)
        return false;
    bool ok =
        takeOwnerAndMode(fd, replacing ? &old : nullptr) && writeAll(fd, text) && fsync(fd) == 0;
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

bool rootIsSvg(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF") // a byte order mark
        text.remove_prefix(3);
    const std::size_t root = skipProlog(text, 0);
    return root != none && text.compare(root, 4, "<svg") == 0 && root + 4 < text.size() &&
           std::strchr(" \t\r\n/>", text[root + 4]) != nullptr;
}

std::string chartTarget(const std::string& path)
{
    std::string refusal;
    return followLinks(path, refusal);
}

bool sameTarget(const std::string& a, const std::string& b)
{
    struct stat first {
    }, second{};
    const bool firstFound = stat(a.c_str(), &first) == 0;
    const bool secondFound = stat(b.c_str(), &second) == 0;
    if (firstFound || secondFound)
        return firstFound && secondFound && sameFile(first, second);
    const auto resolved = [](const std::string& path) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(path, error);
        const std::filesystem::path found = std::filesystem::weakly_canonical(absolute, error);
        return error ? absolute.lexically_normal() : found;
    };
    return resolved(a) == resolved(b);
}

const OwnFile& svgChart()
{
    static const OwnFile chart{"SVG chart", rootIsSvg};
    return chart;
}

std::string chartRefusal(const std::string& path, const std::vector<std::string>& files,
                         const OwnFile& own)
{
    std::string refusal;
    const std::string target = followLinks(path, refusal);
    if (!refusal.empty())
        return refusal;
    // Whether the path or where it leads is the file open as `fd`.
    const auto isStream = [&](int fd) {
        struct stat stream {
        }, named{};
        return fstat(fd, &stream) == 0 &&
               ((stat(path.c_str(), &named) == 0 && sameFile(named, stream)) ||
                (stat(target.c_str(), &named) == 0 && sameFile(named, stream)));
    };
    if (isStream(1))
        return "is standard output, which takes the table: name a file of its own";
    if (isStream(2))
        return "is standard error, which takes fftlog's messages: name a file of its own";
    struct stat found {};
    if (stat(target.c_str(), &found) != 0)
        return {}; // a new file, or one that the write will name the failure of
    for (const std::string& file : files) {
        struct stat input {};
        if (stat(file.c_str(), &input) == 0 && sameFile(input, found))
            return "is the log " + printable(file) +
                   ", which fftlog reads; fftlog never writes over a log: name another file";
    }
    if (!S_ISREG(found.st_mode))
        return std::string("is not a regular file; it goes to a new file or over an ") + own.what;
    if (!canKeepOwner(found))
        return "belongs to another user or group, which a new file could not keep: name "
               "another file";
    return notOwn(target, own);
}

} // namespace fftlog
