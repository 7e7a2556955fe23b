#include "fftlog/soakcommand.hpp"

#include "fftlog/read/input.hpp"
#include "fftlog/text/textutil.hpp"
#include "fftlog/write/formats.hpp"
#include "fftlog/write/soakwriter.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace fftlog {

namespace {

// Reads one log into the set; false where it could not be read to its end.
bool readOne(const SoakRequest& r, std::size_t k, SoakSet& set)
{
    const std::string& file = r.files[k];
    const std::size_t f = addFile(set.runs, file);
    Input input;
    if (!openInput(file, input))
        return false;
    auto report = [&](const Warning& w, bool leftOut) {
        std::fprintf(stderr, "fftlog: %s\n", formatWarning(w, file, leftOut).c_str());
    };
    const SoakHandlers handlers{
        [&](Soak&& soak) { placeSoak(set, std::move(soak)); },
        [&](Warning&& w) {
            report(w, true);
            addWarning(set.runs, {f, std::move(w)});
        },
        [&](Warning&& note) {
            // Only the last soak of a log that soakbench holds can be the
            // one still going on.
            if (input.inUse && note.atEnd)
                note.what = "in progress (soakbench holds the log); read as far as it goes";
            report(note, false);
        }};
    errno = 0;
    const ReadSummary summary = readSoakLog(input.stream, r.starts[k], handlers);
    const bool failed = std::ferror(input.stream) != 0;
    const int readError = errno != 0 ? errno : EIO;
    std::fclose(input.stream);
    if (failed)
        std::fprintf(stderr, "fftlog: cannot read %s: %s\n", printable(file).c_str(),
                     std::strerror(readError));
    endFile(set.runs, summary.runsFound);
    return !failed;
}

} // namespace

int writeSoaks(const SoakRequest& r, const Put& out, std::vector<std::string>& texts, bool& files)
{
    const bool comparing = !r.selectors.empty();
    WriterOptions options{r.files.size() > 1, comparing, joined(r.files)};
    options.wide = r.wide;
    const std::unique_ptr<SoakWriter> writer = soakFormat(r.format)(out, options);
    SoakSet set;
    if (r.machineByFolder)
        nameByFolder(set.runs, r.files);
    bool readFailed = false;
    for (std::size_t k = 0; k < r.files.size(); ++k)
        readFailed = !readOne(r, k, set) || readFailed;
    files = false;
    if (set.soaks.empty()) {
        if (!readFailed)
            std::fprintf(stderr, "fftlog: %s: no soak found\n", printable(joined(r.files)).c_str());
        writer->noSoak(set);
        return 1;
    }
    SoakComparison comparison;
    if (comparing) {
        comparison = compareSoaks(set, r.selectors[0], r.selectors[1]);
        for (std::size_t k = 0; k < 2; ++k)
            if ((k == 0 ? comparison.a : comparison.b).empty()) {
                std::fprintf(stderr, "fftlog: --compare %s: '%s' selects no soak\n",
                             k == 0 ? "A" : "B", printable(r.sides[k]).c_str());
                writer->end(set, nullptr); // closes what it began
                return 1;
            }
    }
    writer->end(set, comparing ? &comparison : nullptr);
    texts.resize(r.toFiles.size());
    for (std::size_t k = 0; k < r.toFiles.size(); ++k)
        if (!r.toFiles[k].empty())
            texts[k] = writtenSoaks(soakFileFormat(fileFormats()[k].flag), set,
                                    comparing ? &comparison : nullptr, options);
    files = true;
    return readFailed ? 1 : 0;
}

} // namespace fftlog
