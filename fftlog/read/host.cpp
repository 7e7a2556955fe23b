// The host details of a run, and what its texts say: the kernel line and
// the program.
#include "fftlog/read/host.hpp"

#include "fftlog/read/logtext.hpp"
#include "fftlog/read/run.hpp"
#include "fftlog/text/textutil.hpp"

#include <array>

namespace fftlog {

namespace reading {

namespace {

// Drops the blank that the frame writes after a host text ("%s \n").
std::string_view dropTrailer(std::string_view s)
{
    if (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

} // namespace

// The host details of the run whose anchor is at `a` in `t`: from the first
// run start (rule and blank line) in [from, min(a, before)) from which both
// texts read within their limits, no further back than hostSpan.  Of the
// version headings, the last that fits is taken: version texts are a single
// line in practice, while a cpuinfo text is long and the likelier of the two
// to hold odd lines.
bool findHost(std::string_view t, std::size_t from, std::size_t a, std::size_t before, Host& host)
{
    if (a > from + hostSpan)
        from = a - hostSpan;
    if (a < from + ruleBlank.size() + versionHeading.size() + 1)
        return false;
    // The version headings after which the text up to the anchor is a version
    // text, " \n" and "\n", latest first.  The version text holds no anchor
    // but the one at `before`, a header with neither host details nor a
    // report, which a host text may hold like any other text.
    struct Heading {
        std::size_t at;
        std::string_view version;
    };
    std::array<Heading, (hostLimit + 3) / (versionHeading.size() - 1) + 2> headings{};
    std::size_t count = 0;
    const std::size_t inner =
        a >= anchor.size() ? t.rfind(anchor, a - anchor.size()) : std::string_view::npos;
    for (std::size_t h = t.rfind(versionHeading, a - versionHeading.size() - 1);
         h != std::string_view::npos && h > from && count < headings.size();
         h = t.rfind(versionHeading, h - 1)) {
        const std::size_t v0 = h + versionHeading.size();
        if (a - v0 > hostLimit + 3)
            break; // earlier headings only make the version text longer
        std::string_view ver = t.substr(v0, a - v0);
        if (t[h - 1] != '\n' || ver.size() < 2 || ver[ver.size() - 1] != '\n' ||
            ver[ver.size() - 2] != '\n')
            continue;
        ver = dropTrailer(ver.substr(0, ver.size() - 2));
        if (ver.size() > hostLimit ||
            (inner != std::string_view::npos && inner >= v0 && inner != before))
            continue;
        headings[count++] = {h, ver};
    }
    for (std::size_t s = t.find(ruleBlank, from);
         s != std::string_view::npos && s < a && s < before; s = t.find(ruleBlank, s + 1)) {
        const std::size_t c0 = s + ruleBlank.size();
        for (std::size_t i = 0; i < count && headings[i].at > c0; ++i) {
            const std::string_view cpu = dropTrailer(t.substr(c0, headings[i].at - 1 - c0));
            if (cpu.size() > hostLimit)
                continue;
            host = {s, cpu, headings[i].version};
            return true;
        }
    }
    return false;
}

} // namespace reading

std::string programName(std::string_view version)
{
    if (version == logformat::basebenchVersion)
        return "basebench";
    if (version == logformat::blockbenchVersion)
        return "blockbench";
    return "unknown";
}

std::string kernelLine(std::string_view versionText)
{
    const std::string line = keptText(versionText.substr(0, versionText.find('\n')));
    return line.empty() ? "unknown" : line;
}

} // namespace fftlog
