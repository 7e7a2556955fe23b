// The grammar of a run in the log from its header line on: the header
// line, the report line by line as logformat::reportLines lists it (the
// rows, the check lines, the "End at" line), the program's verdict and
// condition lines, and where the console's text of the same run came in too
// (tee -a), the console's host details and header before the report and
// its copy after.  Every line it takes is held (held.hpp); a line that is
// not what the program writes ends the reading.  The reader's own header.
#pragma once

#include "fftlog/read/held.hpp"
#include "fftlog/read/lines.hpp"
#include "fftlog/read/run.hpp"

#include <cstddef>
#include <string>

namespace fftlog::reading {

// Where a report could not be read: the line (to be handed back unless the
// header line itself failed, which is held already) and what was wrong.
struct Failure {
    Line at;
    bool inHeader = false;
    std::string what;
    bool atEnd = false; // the log ends there
};

class ReportReader {
public:
    ReportReader(LineReader& lines, HeldText& held) : lines_(lines), held_(held) {}

    // Reads the run whose header line is `header` (held already) into
    // `run`: true when it is whole, else `fail` says where and why.
    bool read(const Line& header, Run& run, Failure& fail);
    // Where the run read last has its console copy, or 0.
    std::size_t consoleLine() const { return consoleLine_; }

private:
    bool readReport(const Line& header, Run& run);
    bool readReportLine(const logformat::ReportLine& line, Run& run);
    static bool readHeaderLine(const Line& header, Run& run, Failure& fail);
    bool readRows(Run& run);
    bool readChecks(Run& run);
    bool readEnd(Run& run);
    bool readVerdicts(Run& run);
    bool takeVerdict(Line verdict, Run& run);
    bool readConditions(Run& run);
    bool consoleHeading();
    bool skipConsoleHeader(const Line& header);
    void skipConsoleReport();
    bool expect(std::string_view want, const std::string& item);
    bool stop(Line line, const std::string& item);

    LineReader& lines_;
    HeldText& held_;
    Failure* fail_ = nullptr;     // of the report being read
    bool reportStarted_ = false;  // its size heading was read
    std::size_t consoleLine_ = 0; // where the run read last has its console copy, or 0
};

} // namespace fftlog::reading
