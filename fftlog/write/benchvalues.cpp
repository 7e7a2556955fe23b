#include "fftlog/write/benchvalues.hpp"

#include "fftlog/stats.hpp"
#include "fftlog/text/textutil.hpp"

#include <algorithm>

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

// The first of these that no other machine of the set shares: the folder
// (--machine-by-folder), or the CPU, the CPU with the kernel release, the
// CPU with the whole kernel line.
std::string machineName(const RunSet& set, std::size_t machine)
{
    const auto names = [&](const Machine& m) {
        return set.machineByFolder
                   ? std::vector<std::string>{m.label}
                   : std::vector<std::string>{m.cpu, m.cpu + " (" + kernelRelease(m.kernel) + ")",
                                              m.cpu + " (" + m.kernel + ")"};
    };
    const std::vector<std::string> mine = names(set.machines[machine]);
    for (std::size_t k = 0; k + 1 < mine.size(); ++k) {
        bool shared = false;
        for (std::size_t o = 0; o < set.machines.size(); ++o)
            shared = shared || (o != machine && names(set.machines[o])[k] == mine[k]);
        if (!shared)
            return printable(mine[k]);
    }
    return printable(mine.back());
}

} // namespace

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
    std::vector<BenchValue> out;
    for (const auto& key : keys) {
        const Passes& p = passes_.at(key);
        for (int q = 0; q < logformat::precisions; ++q)
            for (int r = 0; r < logformat::sizeCount; ++r) {
                const std::vector<double>& ms =
                    p.ms[static_cast<std::size_t>(r)][static_cast<std::size_t>(q)];
                if (ms.empty())
                    continue;
                out.push_back({machineName(set, key.first) + "/" + printable(key.second) + "/" +
                                   logformat::precisionName(q) + "/" + sizeLabel(r),
                               median(ms), *std::min_element(ms.begin(), ms.end()),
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
