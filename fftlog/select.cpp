#include "fftlog/select.hpp"

#include "fftlog/text/textutil.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

namespace fftlog {

namespace {

constexpr std::string_view prefixes[] = {"file:", "program:", "machine:", "kind:"};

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
            error = formatted("'%.*s': %s", static_cast<int>(raw.size()), raw.data(), why.c_str());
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
        } else if (startsWith(term, "kind:")) {
            sel.kinds.push_back(machineKey(raw.substr(raw.find(':') + 1)));
            if (sel.kinds.back().empty())
                return bad("no kind of core named");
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
            return bad("not a run number, N-M, file:PATH, program:NAME, machine:TEXT or kind:NAME");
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
                      machineKey(m.kernel).find(text) != std::string::npos ||
                      (set.machineByFolder && machineKey(m.board).find(text) != std::string::npos);
        const bool kind = sel.kinds.empty() || std::find(sel.kinds.begin(), sel.kinds.end(),
                                                         machineKey(m.kind)) != sel.kinds.end();
        machine = machine && kind;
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

} // namespace fftlog
