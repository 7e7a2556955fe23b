// CSV: one row per run, size, precision and pass as the runs are read; with
// --compare one row per size and precision of the comparison.
#include "fftlog/text/textutil.hpp"
#include "fftlog/write/columns.hpp"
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
            put_(passHeader() + "\n");
        first_ = false;
    }

    // The cells that are the same for every pass are made once per run.
    static std::string rows(const RunSet& set, const Entry& e)
    {
        const std::vector<PassColumn>& columns = passColumns();
        std::vector<std::string> ofRun(columns.size());
        for (std::size_t k = 0; k < columns.size(); ++k)
            if (columns[k].ofRun != nullptr)
                ofRun[k] = columns[k].ofRun(set, e);
        std::string out;
        for (int r = 0; r < logformat::sizeCount; ++r)
            for (int p = 0; p < logformat::precisions; ++p)
                for (int i = 0; i < logformat::passes; ++i) {
                    const Pass pass{r, p, i,
                                    e.run.ms[static_cast<std::size_t>(r)][static_cast<std::size_t>(
                                        p)][static_cast<std::size_t>(i)]};
                    for (std::size_t k = 0; k < columns.size(); ++k) {
                        if (k > 0)
                            out += ',';
                        out += columns[k].ofRun != nullptr ? ofRun[k] : columns[k].ofPass(e, pass);
                    }
                    out += '\n';
                }
        return out;
    }

    static std::string compared(const Comparison& c)
    {
        const std::vector<CompareColumn> columns = compareColumns(inCsv);
        std::string out = compareHeader() + "\n";
        for (const CompareRow& r : c.rows) {
            for (std::size_t k = 0; k < columns.size(); ++k) {
                if (k > 0)
                    out += ',';
                out += csvCell(columns[k], r);
            }
            out += '\n';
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
