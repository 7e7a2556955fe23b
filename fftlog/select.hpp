// The selector language of --compare: which runs a side takes.
#pragma once

#include "fftlog/runset.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fftlog {

// Comma-separated terms: run numbers "7" and ranges "1-3", "file:PATH",
// "program:NAME", "machine:TEXT" (a part of the CPU name or the kernel
// line, or by folder of the board's name: the runs of the board on every
// kind of core; case, blanks and hyphens ignored), "kind:NAME" (the kind of
// core that ran the runs, whole: "kind:cortex-a7", never Cortex-A72;
// "kind:mixed" for those that moved between kinds; case, blanks and hyphens
// ignored).  Terms of one kind widen the selection, terms of
// different kinds narrow it: "1-10,program:blockbench" is the blockbench
// runs among 1 to 10.  A comma starts a new term only before a digit or
// one of the prefixes, so that a file or machine text may hold commas.
struct Selector {
    std::string text;
    std::vector<std::pair<int, int>> ranges;
    std::vector<std::string> files;
    std::vector<std::string> programs;
    std::vector<std::string> machines;
    std::vector<std::string> kinds;
};

// False with `error` set for a term that is none of the above.
bool parseSelector(std::string_view text, Selector& selector, std::string& error);

// Whether a selector takes a run, as the runs are read: file and machine
// matches are worked out once per file and machine.
class Matcher {
public:
    explicit Matcher(const Selector& selector) : selector_(selector) {}
    bool operator()(const RunSet& set, const Entry& entry);

private:
    const Selector& selector_;
    std::vector<signed char> file_; // per file: -1 not known yet, 0 no, 1 yes
    std::vector<signed char> machine_;
};

// Indices into set.entries of the runs selected, in order.
std::vector<std::size_t> select(const Selector& selector, const RunSet& set);

} // namespace fftlog
