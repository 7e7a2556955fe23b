// What fftlog writes of soak logs: a writer per format behind one
// interface, as for the results log (writer.hpp), each handed the soaks
// read and the comparison, if any, at the end.  The soak forms of the
// formats are listed in soakformats.cpp, by the names of formats.hpp; a
// format with none (--bmf, --github-action-benchmark) does not take soak
// logs.
#pragma once

#include "fftlog/soakcompare.hpp"
#include "fftlog/soakset.hpp"
#include "fftlog/write/writer.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fftlog {

class SoakWriter {
public:
    virtual ~SoakWriter() = default;
    // `comparison` is null without --compare.
    virtual void end(const SoakSet& set, const SoakComparison* comparison) = 0;
    // In place of the end when no log held a soak: a format that is one
    // document (JSON) writes it all the same.
    virtual void noSoak(const SoakSet&) {}
};

using MakeSoakWriter = std::unique_ptr<SoakWriter> (*)(Put put, const WriterOptions& options);

// The soak form of the format of that name (formats.hpp) or of the file
// format of that flag (fileFormats()); null where it has none.
MakeSoakWriter soakFormat(std::string_view name);
MakeSoakWriter soakFileFormat(std::string_view flag);

// All that a format writes for the soaks of a set (and the comparison),
// with the options the command line would give.
std::string writtenSoaks(MakeSoakWriter make, const SoakSet& set,
                         const SoakComparison* comparison = nullptr,
                         const WriterOptions& options = {});
std::string writtenSoaks(std::string_view name, const SoakSet& set,
                         const SoakComparison* comparison = nullptr, bool wide = false);

// The writers, each in its format's file.
std::unique_ptr<SoakWriter> soakCsvWriter(Put put, const WriterOptions& options);
std::unique_ptr<SoakWriter> soakJsonWriter(Put put, const WriterOptions& options);

} // namespace fftlog
