// Statistics, selectors and the A-against-B comparison.
#include "fftlog/compare.hpp"

#include "fftlog/figures.hpp"
#include "fftlog/texttable.hpp"
#include "fftlog/textutil.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace fftlog {

// ------------------------------------------------------------- statistics

UTest mannWhitney(const std::vector<double>& a, const std::vector<double>& b)
{
    UTest t;
    const std::size_t na = a.size();
    const std::size_t nb = b.size();
    if (na == 0 || nb == 0)
        return t;
    const std::size_t n = na + nb;
    std::vector<std::pair<double, bool>> pooled; // value, from b
    pooled.reserve(n);
    for (const double v : a)
        pooled.emplace_back(v, false);
    for (const double v : b)
        pooled.emplace_back(v, true);
    std::sort(pooled.begin(), pooled.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });

    // Midranks, doubled so that they are whole numbers: a group of ties at
    // positions i ... j - 1 (from 0) shares the rank (i + 1 + j) / 2.
    std::vector<long long> score(n);
    long long rankSumB = 0; // doubled
    double tieTerm = 0;     // sum of t^3 - t over the groups of ties
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && pooled[j].first == pooled[i].first)
            ++j;
        const auto doubled = static_cast<long long>(i + 1 + j);
        for (std::size_t k = i; k < j; ++k) {
            score[k] = doubled;
            if (pooled[k].second)
                rankSumB += doubled;
        }
        const double size = static_cast<double>(j - i);
        tieTerm += size * size * size - size;
        i = j;
    }
    const double fa = static_cast<double>(na);
    const double fb = static_cast<double>(nb);
    t.u = static_cast<double>(rankSumB) / 2 - fb * (fb + 1) / 2;
    const double fn = static_cast<double>(n);

    if (n <= exactLimit) {
        // count[k][s]: the ways of choosing k of the values so far whose
        // doubled ranks add up to s.
        const auto top = static_cast<std::size_t>(n * (n + 1));
        std::vector<std::vector<double>> count(nb + 1, std::vector<double>(top + 1, 0.0));
        count[0][0] = 1;
        for (std::size_t i = 0; i < n; ++i) {
            const auto s0 = static_cast<std::size_t>(score[i]);
            for (std::size_t k = std::min(i + 1, nb); k >= 1; --k)
                for (std::size_t s = top; s >= s0; --s)
                    count[k][s] += count[k - 1][s - s0];
        }
        const auto expected = static_cast<long long>(nb * (n + 1)); // doubled mean rank sum
        const long long observed = std::llabs(rankSumB - expected);
        // The tail beyond `deviation` from the mean; the smallest p is the
        // tail of the most extreme rank sum that these ties allow.
        auto tail = [&](long long deviation) {
            double total = 0;
            double beyond = 0;
            for (std::size_t s = 0; s <= top; ++s) {
                const double ways = count[nb][s];
                total += ways;
                if (ways != 0 && std::llabs(static_cast<long long>(s) - expected) >= deviation)
                    beyond += ways;
            }
            return std::min(1.0, beyond / total);
        };
        long long extreme = 0;
        for (std::size_t s = 0; s <= top; ++s)
            if (count[nb][s] != 0)
                extreme = std::max(extreme, std::llabs(static_cast<long long>(s) - expected));
        t.p = tail(observed);
        t.smallestP = tail(extreme);
        t.exact = true;
        return t;
    }

    const double mean = fa * fb / 2;
    const double variance = fa * fb / 12 * ((fn + 1) - tieTerm / (fn * (fn - 1)));
    if (!(variance > 0))
        return t;
    const double sd = std::sqrt(variance);
    auto twoSided = [&](double u) {
        const double z = std::max(0.0, std::fabs(u - mean) - 0.5) / sd;
        return std::min(1.0, std::erfc(z / std::sqrt(2.0)));
    };
    // The most extreme U that these ties allow: b holding the nb lowest or
    // the nb highest of the pooled midranks.
    long long lowest = 0;
    long long highest = 0;
    for (std::size_t k = 0; k < nb; ++k) {
        lowest += score[k];
        highest += score[n - 1 - k];
    }
    const double uLowest = static_cast<double>(lowest) / 2 - fb * (fb + 1) / 2;
    const double uHighest = static_cast<double>(highest) / 2 - fb * (fb + 1) / 2;
    t.p = twoSided(t.u);
    t.smallestP = std::min(twoSided(uLowest), twoSided(uHighest));
    return t;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    const std::size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    const double upper = v[mid];
    if (v.size() % 2 == 1)
        return upper;
    const double lower = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid));
    return (lower + upper) / 2;
}

double geometricMean(const std::vector<double>& v)
{
    if (v.empty())
        return 0;
    double sum = 0;
    for (const double x : v) {
        if (!(x > 0) || !std::isfinite(x))
            return 0;
        sum += std::log(x);
    }
    return std::exp(sum / static_cast<double>(v.size()));
}

// -------------------------------------------------------------- selectors

namespace {

constexpr std::string_view prefixes[] = {"file:", "program:", "machine:"};

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a new term starts after the comma at `comma`.
bool termAfter(std::string_view text, std::size_t comma)
{
    std::size_t i = comma + 1;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && isDigit(text[i]))
        return true;
    const std::string_view rest = text.substr(std::min(i, text.size()));
    return std::any_of(std::begin(prefixes), std::end(prefixes),
                       [&](std::string_view p) { return startsWith(rest, p); });
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

bool runNumber(std::string_view s, int& value)
{
    if (s.empty() || !std::all_of(s.begin(), s.end(), isDigit))
        return false;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && ptr == s.data() + s.size() && value >= 1;
}

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A machine text as machine: compares it: case, blanks and hyphens ignored,
// so that "neoverse-n1" finds "Neoverse N1".
std::string machineKey(std::string_view s)
{
    std::string out;
    for (const char c : lower(s))
        if (c != ' ' && c != '-')
            out += c;
    return out;
}

bool sameFile(const std::string& named, const std::string& wanted)
{
    if (named == wanted)
        return true;
    std::error_code error;
    return std::filesystem::equivalent(named, wanted, error) && !error;
}

} // namespace

bool parseSelector(std::string_view text, Selector& sel, std::string& error)
{
    sel = Selector{};
    sel.text = std::string(text);
    if (trimmed(text).empty()) {
        error = "empty selector";
        return false;
    }
    std::size_t from = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !(text[i] == ',' && termAfter(text, i)))
            continue;
        const std::string_view raw = text.substr(from, i - from);
        from = i + 1;
        const std::string_view term = trimmed(raw);
        auto bad = [&](const std::string& why) {
            error = "'" + std::string(raw) + "': " + why;
            return false;
        };
        if (term.empty())
            return bad("empty term");
        if (startsWith(term, "file:")) {
            if (term.size() == 5)
                return bad("no file named");
            sel.files.emplace_back(raw.substr(raw.find(':') + 1));
        } else if (startsWith(term, "program:")) {
            if (term.size() == 8)
                return bad("no program named");
            sel.programs.emplace_back(term.substr(8));
        } else if (startsWith(term, "machine:")) {
            if (term.size() == 8)
                return bad("no machine text");
            sel.machines.push_back(machineKey(raw.substr(raw.find(':') + 1)));
        } else if (isDigit(term.front())) {
            const std::size_t dash = term.find('-');
            int lo = 0;
            int hi = 0;
            if (!runNumber(term.substr(0, dash), lo) ||
                (dash != std::string_view::npos && !runNumber(term.substr(dash + 1), hi)))
                return bad("not a run number (from 1) or a range N-M");
            if (dash == std::string_view::npos)
                hi = lo;
            if (hi < lo)
                return bad("range runs backwards");
            sel.ranges.emplace_back(lo, hi);
        } else {
            return bad("not a run number, N-M, file:PATH, program:NAME or machine:TEXT");
        }
    }
    return true;
}

bool Matcher::operator()(const RunSet& set, const Entry& e)
{
    const Selector& sel = selector_;
    file_.resize(set.files.size(), -1);
    machine_.resize(set.machines.size(), -1);
    signed char& file = file_[e.file];
    if (file < 0) {
        file = sel.files.empty();
        for (const std::string& wanted : sel.files)
            file = file || sameFile(set.files[e.file], wanted);
    }
    signed char& machine = machine_[e.machine];
    if (machine < 0) {
        const Machine& m = set.machines[e.machine];
        machine = sel.machines.empty();
        for (const std::string& text : sel.machines)
            machine = machine || machineKey(m.cpu).find(text) != std::string::npos ||
                      machineKey(m.kernel).find(text) != std::string::npos;
    }
    const bool inRange =
        sel.ranges.empty() ||
        std::any_of(sel.ranges.begin(), sel.ranges.end(), [&](const std::pair<int, int>& r) {
            return r.first <= e.id && e.id <= r.second;
        });
    const bool program = sel.programs.empty() || std::find(sel.programs.begin(), sel.programs.end(),
                                                           e.run.program) != sel.programs.end();
    return inRange && program && file > 0 && machine > 0;
}

std::vector<std::size_t> select(const Selector& sel, const RunSet& set)
{
    Matcher takes(sel);
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < set.entries.size(); ++i)
        if (takes(set, set.entries[i]))
            chosen.push_back(i);
    return chosen;
}

// ------------------------------------------------------------- comparison

std::string pValueText(double p)
{
    char s[32];
    std::snprintf(s, sizeof s, "%.3g", p);
    return s;
}

const char* findingText(Finding f)
{
    switch (f) {
    case Finding::faster:
        return "B faster";
    case Finding::slower:
        return "B slower";
    case Finding::unclear:
        return "no clear difference";
    case Finding::tooFew:
        return "too few passes";
    case Finding::noData:
        break;
    }
    return "no passes";
}

Comparison compare(const RunSet& set, const Selector& a, const Selector& b)
{
    Comparison c;
    c.selectorA = a.text;
    c.selectorB = b.text;
    c.a = select(a, set);
    c.b = select(b, set);
    std::array<std::vector<double>, precisionCount> ratios;
    auto passes = [&](const std::vector<std::size_t>& side, int r, int p) {
        std::vector<double> v;
        for (const std::size_t i : side)
            for (const double ms :
                 set.entries[i].run.ms[static_cast<std::size_t>(r)][static_cast<std::size_t>(p)])
                if (ms > 0)
                    v.push_back(ms);
        return v;
    };
    for (int r = 0; r < sizeCount; ++r)
        for (int p = 0; p < precisionCount; ++p) {
            CompareRow row;
            row.row = r;
            row.precision = p;
            const std::vector<double> va = passes(c.a, r, p);
            const std::vector<double> vb = passes(c.b, r, p);
            row.passesA = va.size();
            row.passesB = vb.size();
            row.medianA = median(va);
            row.medianB = median(vb);
            if (va.empty() || vb.empty()) {
                c.rows.push_back(row);
                continue;
            }
            row.ratio = row.medianB / row.medianA;
            ratios[static_cast<std::size_t>(p)].push_back(row.ratio);
            row.test = mannWhitney(va, vb);
            const double mid = static_cast<double>(va.size() * vb.size()) / 2;
            if (row.test.smallestP > significanceLevel)
                row.finding = Finding::tooFew;
            else if (row.test.p <= significanceLevel)
                row.finding = row.test.u < mid ? Finding::faster : Finding::slower;
            else
                row.finding = Finding::unclear;
            c.rows.push_back(row);
        }
    for (int p = 0; p < precisionCount; ++p)
        c.geomean[static_cast<std::size_t>(p)] = geometricMean(ratios[static_cast<std::size_t>(p)]);
    return c;
}

namespace {

std::string format(const char* f, double v)
{
    char s[64];
    std::snprintf(s, sizeof s, f, v);
    return s;
}

// "1-3, 7, 9"
std::string idList(const RunSet& set, const std::vector<std::size_t>& side)
{
    std::string s;
    for (std::size_t i = 0; i < side.size();) {
        std::size_t j = i;
        while (j + 1 < side.size() && set.entries[side[j + 1]].id == set.entries[side[j]].id + 1)
            ++j;
        s += (s.empty() ? "" : ", ") + std::to_string(set.entries[side[i]].id);
        if (j > i)
            s += (j == i + 1 ? ", " : "-") + std::to_string(set.entries[side[j]].id);
        i = j + 1;
    }
    return s;
}

// "basebench on m1", "basebench, blockbench on m1, m2"
std::string sideWhat(const RunSet& set, const std::vector<std::size_t>& side)
{
    std::vector<std::string> programs;
    std::vector<std::string> machines;
    for (const std::size_t i : side) {
        const Entry& e = set.entries[i];
        if (std::find(programs.begin(), programs.end(), e.run.program) == programs.end())
            programs.push_back(e.run.program);
        const std::string& m = set.machines[e.machine].label;
        if (std::find(machines.begin(), machines.end(), m) == machines.end())
            machines.push_back(m);
    }
    std::string s;
    for (const std::string& p : programs)
        s += (s.empty() ? "" : ", ") + p;
    s += " on ";
    for (std::size_t k = 0; k < machines.size(); ++k)
        s += (k == 0 ? "" : ", ") + machines[k];
    return s;
}

std::string plural(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::string formatComparison(const RunSet& set, const Comparison& c)
{
    std::string out;
    auto side = [&](const char* name, const std::string& sel, const std::vector<std::size_t>& v) {
        out += std::string(name) + ": " + printable(sel) + ": " + plural(v.size(), "run", "runs") +
               " (" + idList(set, v) + "), " + sideWhat(set, v) + "\n";
    };
    side("A", c.selectorA, c.a);
    side("B", c.selectorB, c.b);
    out += "Median time of each side over all passes of its runs; B/A below 1: B is faster.\n";
    out += "Mann-Whitney U test over the passes, two-sided, alpha = " +
           format("%g", significanceLevel) + ".\n\n";

    TextTable table;
    table.column("size", TextTable::right, 0);
    table.column("prec", TextTable::left);
    table.column("passes A", TextTable::right);
    table.column("passes B", TextTable::right);
    table.column("median A ms", TextTable::right);
    table.column("median B ms", TextTable::right);
    table.column("B/A", TextTable::right);
    table.column("p", TextTable::right);
    table.column("finding", TextTable::left);
    for (const CompareRow& r : c.rows) {
        const bool data = r.finding != Finding::noData;
        table.row({std::to_string(sizeK(r.row)) + "K", precisionName(r.precision),
                   std::to_string(r.passesA), std::to_string(r.passesB),
                   r.passesA > 0 ? format("%.3f", r.medianA) : "-",
                   r.passesB > 0 ? format("%.3f", r.medianB) : "-",
                   data ? format("%.3f", r.ratio) : "-", data ? pValueText(r.test.p) : "-",
                   findingText(r.finding)});
    }
    out += table.text() + "\n";

    out += "Geometric mean of B/A over the sizes:";
    for (int p = 0; p < precisionCount; ++p) {
        const double g = c.geomean[static_cast<std::size_t>(p)];
        out += std::string(p == 0 ? " " : "; ") + precisionName(p) + " ";
        if (g > 0)
            out += format("%.3f", g) + (g < 1 ? " (B " + format("%.2f", 1 / g) + " times faster)"
                                              : " (B " + format("%.2f", g) + " times slower)");
        else
            out += "-";
    }
    out += "\n";

    // Samples too small for the test to reach the level.
    for (const CompareRow& r : c.rows)
        if (r.finding == Finding::tooFew) {
            out += "Note: with " + plural(r.passesA, "pass", "passes") + " of A and " +
                   std::to_string(r.passesB) + " of B the smallest p the test can give is " +
                   pValueText(r.test.smallestP) +
                   ", above alpha = " + format("%g", significanceLevel) +
                   ": it cannot tell a difference; select more runs on each side.\n";
            break;
        }
    std::vector<std::size_t> both;
    for (const std::size_t i : c.a)
        if (std::find(c.b.begin(), c.b.end(), i) != c.b.end())
            both.push_back(i);
    if (!both.empty())
        out += std::string(both.size() == 1 ? "Note: run " : "Note: runs ") + idList(set, both) +
               " on both sides.\n";
    std::vector<std::size_t> noisy;
    for (const auto* v : {&c.a, &c.b})
        for (const std::size_t i : *v)
            if (noise(set.entries[i].run).noisy &&
                std::find(noisy.begin(), noisy.end(), i) == noisy.end())
                noisy.push_back(i);
    std::sort(noisy.begin(), noisy.end());
    if (!noisy.empty())
        out += std::string(noisy.size() == 1 ? "Note: noisy run " : "Note: noisy runs ") +
               idList(set, noisy) + " (passes more than " + format("%.0f", noisySpread * 100) +
               "% apart at " + std::to_string(noisyFromK) +
               "K or above): the machine was probably busy.\n";
    std::vector<std::size_t> stepped;
    for (const std::size_t i : c.a)
        if (noise(set.entries[i].run).clockStep)
            stepped.push_back(i);
    for (const std::size_t i : c.b)
        if (noise(set.entries[i].run).clockStep &&
            std::find(stepped.begin(), stepped.end(), i) == stepped.end())
            stepped.push_back(i);
    std::sort(stepped.begin(), stepped.end());
    if (!stepped.empty())
        out += "Note: clock step in " + std::string(stepped.size() == 1 ? "run " : "runs ") +
               idList(set, stepped) +
               " (a pass timed below zero): the clock was set during the run; its passes below "
               "zero do not count.\n";
    return out;
}

std::string formatComparisonCsv(const Comparison& c)
{
    std::string out =
        "size_k,precision,passes_a,passes_b,median_ms_a,median_ms_b,ratio_b_a,p,alpha,finding\n";
    for (const CompareRow& r : c.rows) {
        const bool data = r.finding != Finding::noData;
        out += std::to_string(sizeK(r.row)) + "," + precisionName(r.precision) + "," +
               std::to_string(r.passesA) + "," + std::to_string(r.passesB) + "," +
               (r.passesA > 0 ? format("%.3f", r.medianA) : "") + "," +
               (r.passesB > 0 ? format("%.3f", r.medianB) : "") + "," +
               (data ? format("%.6f", r.ratio) : "") + "," + (data ? pValueText(r.test.p) : "") +
               "," + format("%g", significanceLevel) + "," + findingText(r.finding) + "\n";
    }
    return out;
}

} // namespace fftlog
