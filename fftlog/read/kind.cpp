#include "fftlog/read/kind.hpp"

#include "fftlog/read/logtext.hpp"
#include "fftlog/text/textutil.hpp"
#include "support/soakformat.hpp"

#include <sys/stat.h>

namespace fftlog {

namespace {

const std::string soakHeader = std::string("  ") + soakformat::title;

// The kind of a line, where it is a header line.
LogKind kindOfLine(std::string_view line)
{
    if (line.substr(0, soakHeader.size()) == soakHeader)
        return LogKind::soak;
    if (line.substr(0, reading::titlePrefix.size()) == reading::titlePrefix)
        return LogKind::results;
    return LogKind::none;
}

// The kind of the first header line among the lines of `text` from `from`
// on; `from` is moved past the whole lines looked at.
LogKind firstKind(std::string_view text, std::size_t& from, bool whole)
{
    while (from < text.size()) {
        const std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos && !whole)
            return LogKind::none;
        const std::size_t to = end == std::string_view::npos ? text.size() : end;
        const LogKind kind = kindOfLine(text.substr(from, to - from));
        from = to + 1;
        if (kind != LogKind::none)
            return kind;
    }
    return LogKind::none;
}

} // namespace

LogKind kindOf(std::string_view text)
{
    std::size_t from = 0;
    return firstKind(text.substr(0, kindSpan), from, true);
}

LogKind readKind(std::FILE* in, std::string& start)
{
    start.clear();
    std::size_t from = 0;
    char buffer[65536];
    while (start.size() < kindSpan) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, in);
        start.append(buffer, n);
        const LogKind kind = firstKind(start, from, n == 0);
        if (kind != LogKind::none || n == 0)
            return kind;
    }
    return LogKind::none;
}

std::string keptStart(std::FILE* in, std::string start)
{
    struct stat st {};
    if (fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode))
        start.clear();
    return start;
}

LogKind commonKind(const std::vector<std::string>& files, const std::vector<LogKind>& kinds,
                   std::string& refusal)
{
    LogKind kind = LogKind::none;
    std::size_t first = 0;
    for (std::size_t k = 0; k < kinds.size() && k < files.size(); ++k) {
        if (kinds[k] == LogKind::none)
            continue;
        if (kind == LogKind::none) {
            kind = kinds[k];
            first = k;
        } else if (kinds[k] != kind) {
            refusal = printable(files[k]) + " is a " + kindName(kinds[k]) + ", " +
                      printable(files[first]) + " a " + kindName(kind) +
                      ": read the logs of one kind at a time";
            return LogKind::none;
        }
    }
    return kind;
}

const char* kindName(LogKind kind) { return kind == LogKind::soak ? "soak log" : "results log"; }

} // namespace fftlog
