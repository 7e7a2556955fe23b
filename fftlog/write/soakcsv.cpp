// The soaks' series as CSV: one row per soak and second, with the columns
// of every soak read (a processor, policy or zone that a soak lacks is an
// empty cell), and whether the second throttled or ran hot as the chart
// shades it; with --compare one row per figure of the comparison.
#include "fftlog/text/textutil.hpp"
#include "fftlog/write/soakdocument.hpp"
#include "fftlog/write/soakwriter.hpp"
#include "support/soakformat.hpp"

#include <algorithm>
#include <map>

namespace fftlog {

namespace {

// Every variable column of the soaks, processors first, then policies and
// zones, each by its number.
std::vector<std::string> unionOf(const SoakSet& set)
{
    std::map<std::pair<int, int>, std::string> columns;
    for (const Soak& soak : set.soaks)
        for (std::size_t k = 0; k < soak.columns.size(); ++k) {
            const std::string& name = soak.columns[k];
            const std::size_t digits = name.find_first_of("0123456789");
            columns[{static_cast<int>(soak.kinds[k]), std::stoi(name.substr(digits))}] = name;
        }
    std::vector<std::string> names;
    for (const auto& [key, name] : columns)
        names.push_back(name);
    return names;
}

bool inSpan(const std::vector<Span>& spans, int second)
{
    return std::any_of(spans.begin(), spans.end(),
                       [&](const Span& s) { return s.from <= second && second < s.to; });
}

std::string cellText(const Soak& soak, std::size_t r, std::size_t k)
{
    const long long v = soak.cell(r, k);
    if (v == noReading)
        return "";
    return soak.kinds[k] == SoakColumn::zone ? formatted("%.1f", static_cast<double>(v) / 10)
                                             : std::to_string(v);
}

void soakRows(std::string& out, const SoakSet& set, std::size_t i,
              const std::vector<std::string>& names)
{
    const Soak& soak = set.soaks[i];
    const SoakFigures& f = set.figures[i];
    const Entry& e = set.runs.entries[i];
    std::vector<std::size_t> at(names.size(), soak.columns.size());
    for (std::size_t n = 0; n < names.size(); ++n)
        at[n] = static_cast<std::size_t>(
            std::find(soak.columns.begin(), soak.columns.end(), names[n]) - soak.columns.begin());
    const std::string ofSoak = std::to_string(e.id) + "," + csvField(set.runs.files[e.file]) + "," +
                               csvField(set.runs.machines[e.machine].label) + ",";
    for (std::size_t r = 0; r < soak.rows.size(); ++r) {
        const SoakRow& row = soak.rows[r];
        out += ofSoak + std::to_string(row.second) + "," + soakformat::phaseNames[row.phase] + ",";
        out += row.precision >= 0
                   ? std::to_string(row.sizeK) + "," + logformat::precisionName(row.precision) + ","
                   : std::string(",,");
        out += formatted("%.1f", row.mflops);
        for (const std::size_t k : at) {
            // Piece by piece: g++ 12 warns falsely (-Wrestrict) for "," + a
            // temporary string.
            out += ',';
            if (k < soak.columns.size())
                out += cellText(soak, r, k);
        }
        out += row.flags == noReading ? std::string(",") : formatted(",0x%llx", row.flags);
        out += formatted(",%llu,%d,%d\n", row.wrong, inSpan(f.throttled, row.second) ? 1 : 0,
                         inSpan(f.hot, row.second) ? 1 : 0);
    }
}

class SoakCsvWriter : public SoakWriter {
public:
    SoakCsvWriter(Put put, const WriterOptions& options)
        : put_(std::move(put)), comparing_(options.comparing)
    {}
    void end(const SoakSet& set, const SoakComparison* comparison) override
    {
        if (comparing_) {
            if (comparison != nullptr)
                put_(compared(*comparison));
            return;
        }
        const std::vector<std::string> names = unionOf(set);
        std::vector<std::string> header = {"soak",  "file",   "machine",   "second",
                                           "phase", "size_k", "precision", "mflops"};
        header.insert(header.end(), names.begin(), names.end());
        for (const char* last : {"flags", "wrong", "throttled", "hot"})
            header.emplace_back(last);
        std::string out = joined(header, ",") + "\n";
        for (std::size_t i = 0; i < set.soaks.size(); ++i)
            soakRows(out, set, i, names);
        put_(out);
    }
    void noSoak(const SoakSet& set) override { end(set, nullptr); }

private:
    static std::string compared(const SoakComparison& c)
    {
        std::vector<std::string> keys;
        for (const SoakCompareColumn& column : soakCompareColumns())
            keys.emplace_back(column.key);
        std::string out = joined(keys, ",") + "\n";
        for (const SoakCompareRow& r : c.rows) {
            std::vector<std::string> cells;
            for (const SoakCompareColumn& column : soakCompareColumns())
                cells.push_back(column.align == Align::left ? csvField(column.cell(r, true))
                                                            : column.cell(r, true));
            out += joined(cells, ",") + "\n";
        }
        return out;
    }

    Put put_;
    bool comparing_;
};

} // namespace

std::unique_ptr<SoakWriter> soakCsvWriter(Put put, const WriterOptions& options)
{
    return std::make_unique<SoakCsvWriter>(std::move(put), options);
}

} // namespace fftlog
