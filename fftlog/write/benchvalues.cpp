#include "fftlog/write/benchvalues.hpp"

#include "fftlog/stats.hpp"
#include "fftlog/text/textutil.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <set>

namespace fftlog {

namespace {

// "6.1.0-13-amd64" from "Linux version 6.1.0-13-amd64 (...) ...".
std::string kernelRelease(const std::string& kernel)
{
    const std::string lead = "Linux version ";
    if (kernel.rfind(lead, 0) != 0)
        return kernel;
    return kernel.substr(lead.size(), kernel.find(' ', lead.size()) - lead.size());
}

// The name of each machine: the first of these that no other board of the
// set shares: the folder (--machine-by-folder), or the CPU, the CPU with the
// kernel release, the CPU with the whole kernel line; then its kind of core
// in brackets where it has one ("... [Cortex-A15]"), and made distinct(),
// where a name is still another's ("Foo (6.5.0-1)" may be another CPU's
// own name).
std::vector<std::string> machineNames(const RunSet& set)
{
    const auto names = [&](const Machine& m) {
        return set.machineByFolder
                   ? std::vector<std::string>{m.board}
                   : std::vector<std::string>{m.cpu, m.cpu + " (" + kernelRelease(m.kernel) + ")",
                                              m.cpu + " (" + m.kernel + ")"};
    };
    std::map<std::string, std::size_t> uses[3]; // of each name, at each of the three
    std::set<std::string> boards;               // counted once, whatever its kinds
    for (const Machine& m : set.machines) {
        if (!boards.insert(m.board).second)
            continue;
        const std::vector<std::string> mine = names(m);
        for (std::size_t k = 0; k < mine.size(); ++k)
            ++uses[k][mine[k]];
    }
    std::vector<std::string> out;
    out.reserve(set.machines.size());
    for (const Machine& m : set.machines) {
        const std::vector<std::string> mine = names(m);
        std::size_t k = 0;
        while (k + 1 < mine.size() && uses[k][mine[k]] > 1)
            ++k;
        out.push_back(printable(m.kind.empty() ? mine[k] : mine[k] + " [" + m.kind + "]"));
    }
    return distinct(out);
}

// The median of passes that the log gives with three decimals has at most
// four: the double nearest that figure, rather than the rounding of the
// mean of the two middle passes, which can lie beside it.
double medianFigure(const std::vector<double>& ms)
{
    const double m = median(ms);
    const std::string text = formatted("%.4f", m);
    double figure = m;
    std::from_chars(text.data(), text.data() + text.size(), figure);
    return figure;
}

} // namespace

std::string jsonText(const std::string& text)
{
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string jsonMember(const std::string& key, const std::string& value)
{
    return jsonText(key) + ": " + value;
}

std::string jsonBlock(const char* brackets, const std::vector<std::string>& items,
                      std::size_t depth)
{
    std::string out(1, brackets[0]);
    for (std::size_t i = 0; i < items.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        out.append(2 * depth + 2, ' ').append(items[i]);
    }
    if (!items.empty())
        out.append("\n").append(2 * depth, ' ');
    return out + brackets[1];
}

void BenchValues::add(const RunSet&, const Entry& e)
{
    const std::pair<std::size_t, std::string> key{e.machine, e.run.program};
    if (passes_.find(key) == passes_.end())
        order_.push_back(key);
    Passes& p = passes_[key];
    ++p.runs;
    for (std::size_t r = 0; r < logformat::sizeCount; ++r)
        for (std::size_t q = 0; q < logformat::precisions; ++q)
            for (const double ms : e.run.ms[r][q])
                if (ms > 0)
                    p.ms[r][q].push_back(ms);
}

std::vector<BenchValue> BenchValues::values(const RunSet& set) const
{
    std::vector<std::pair<std::size_t, std::string>> keys = order_;
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::vector<std::string> machines = machineNames(set);
    std::vector<BenchValue> out;
    for (const auto& key : keys) {
        const Passes& p = passes_.at(key);
        for (int q = 0; q < logformat::precisions; ++q)
            for (int r = 0; r < logformat::sizeCount; ++r) {
                const std::vector<double>& ms =
                    p.ms[static_cast<std::size_t>(r)][static_cast<std::size_t>(q)];
                if (ms.empty())
                    continue;
                out.push_back({machines[key.first] + "/" + printable(key.second) + "/" +
                                   logformat::precisionName(q) + "/" + sizeLabel(r),
                               medianFigure(ms), *std::min_element(ms.begin(), ms.end()),
                               *std::max_element(ms.begin(), ms.end()), ms.size(), p.runs});
            }
    }
    return out;
}

namespace {

class BenchValuesWriter : public Writer {
public:
    BenchValuesWriter(Put put, FormatValues format) : put_(std::move(put)), format_(format) {}
    void run(const RunSet& set, const Entry& e) override { values_.add(set, e); }
    void end(const RunSet& set, const Comparison*) override { put_(format_(values_.values(set))); }
    // One document, written even with no run: empty.
    void noRun(const RunSet& set) override { end(set, nullptr); }

private:
    Put put_;
    FormatValues format_;
    BenchValues values_;
};

} // namespace

std::unique_ptr<Writer> benchValuesWriter(Put put, FormatValues format)
{
    return std::make_unique<BenchValuesWriter>(std::move(put), format);
}

} // namespace fftlog
