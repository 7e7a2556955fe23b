// The chart writer: the MFLOPS chart of the runs (mflopschart.cpp), or with
// --compare the ratio chart of the comparison (ratiochart.cpp), at the end.
#include "fftlog/chart/charts.hpp"
#include "fftlog/write/writer.hpp"

#include <utility>

namespace fftlog {

namespace {

class ChartWriter : public Writer {
public:
    ChartWriter(Put put, const WriterOptions& options)
        : put_(std::move(put)), comparing_(options.comparing), source_(options.source)
    {}
    void run(const RunSet&, const Entry&) override {}
    void end(const RunSet& set, const Comparison* comparison) override
    {
        if (!comparing_)
            put_(formatSvg(set, source_));
        else if (comparison != nullptr)
            put_(formatCompareSvg(*comparison, source_));
    }

private:
    Put put_;
    bool comparing_;
    std::string source_;
};

} // namespace

std::unique_ptr<Writer> chartWriter(Put put, const WriterOptions& options)
{
    return std::make_unique<ChartWriter>(std::move(put), options);
}

} // namespace fftlog
