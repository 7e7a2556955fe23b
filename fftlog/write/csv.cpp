// CSV: one row per run, size, precision and pass as the runs are read; with
// --compare one row per size and precision of the comparison.
#include "fftlog/text/textutil.hpp"
#include "fftlog/write/writer.hpp"
#include "support/logformat.hpp"

namespace fftlog {

namespace {

class CsvWriter : public Writer {
public:
    CsvWriter(Put put, const WriterOptions& options)
        : put_(std::move(put)), comparing_(options.comparing)
    {}

    void run(const RunSet& set, const Entry& e) override
    {
        if (comparing_)
            return;
        header();
        put_(rows(set, e));
    }

    void end(const RunSet&, const Comparison* comparison) override
    {
        if (!comparing_)
            header(); // a CSV of no run is its header
        else if (comparison != nullptr)
            put_(compared(*comparison));
    }

private:
    void header()
    {
        if (first_)
            put_("run,date,program,version,cpu,size_k,precision,pass,ms,mflops,file,machine,"
                 "kernel\n");
        first_ = false;
    }

    static std::string rows(const RunSet& set, const Entry& e)
    {
        const Run& run = e.run;
        std::string out;
        const std::string lead = csvField(e.figures.start) + "," + csvField(run.program) + "," +
                                 csvField(run.version) + "," + csvField(run.cpu);
        const std::string tail = csvField(set.files[e.file]) + "," +
                                 csvField(set.machines[e.machine].label) + "," +
                                 csvField(set.machines[e.machine].kernel);
        for (int r = 0; r < logformat::sizeCount; ++r)
            for (int p = 0; p < logformat::precisions; ++p)
                for (int i = 0; i < logformat::passes; ++i) {
                    const double ms =
                        run.ms[static_cast<std::size_t>(r)][static_cast<std::size_t>(p)]
                              [static_cast<std::size_t>(i)];
                    out += formatted("%d,%s,%d,%s,%d,%.3f,", e.id, lead.c_str(),
                                     logformat::sizeK(r), logformat::precisionName(p), i + 1, ms);
                    if (ms > 0)
                        out += formatted("%.1f", mflops(logformat::sizeK(r), ms));
                    out += "," + tail + "\n";
                }
        return out;
    }

    static std::string compared(const Comparison& c)
    {
        std::string out = "size_k,precision,passes_a,passes_b,median_ms_a,median_ms_b,ratio_b_a,"
                          "p,alpha,finding\n";
        for (const CompareRow& r : c.rows) {
            const bool data = r.finding != Finding::noData;
            out += formatted("%d,%s,%zu,%zu,", logformat::sizeK(r.row),
                             logformat::precisionName(r.precision), r.passesA, r.passesB);
            out += (r.passesA > 0 ? formatted("%.3f", r.medianA) : "") + "," +
                   (r.passesB > 0 ? formatted("%.3f", r.medianB) : "") + "," +
                   (data ? formatted("%.6f", r.ratio) : "") + "," +
                   (data ? pValueText(r.test.p) : "") + "," + formatted("%g", significanceLevel) +
                   "," + findingText(r.finding) + "\n";
        }
        return out;
    }

    Put put_;
    bool comparing_;
    bool first_ = true;
};

} // namespace

std::unique_ptr<Writer> csvWriter(Put put, const WriterOptions& options)
{
    return std::make_unique<CsvWriter>(std::move(put), options);
}

} // namespace fftlog
