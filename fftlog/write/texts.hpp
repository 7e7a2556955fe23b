// The lines of fftlog's documents beside their tables and notes: who each
// side of a comparison is, what its figures are, what a narrow run table
// leaves out of a run, and the machines.
#pragma once

#include "fftlog/runset.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace fftlog {

// "A: SELECTOR: 2 runs (1-2), basebench on m1"
std::string sideLine(const RunSet& set, const char* name, const std::string& selector,
                     const std::vector<std::size_t>& side);
// What the comparison's figures are: the medians, the test.
std::vector<std::string> methodLines();
// What the narrow table's checks and spread columns leave out of a run, for
// the lines under it: "run 2: BAD: SP square", "run 3: slow clock, busy".
std::vector<std::string> runProblems(const Entry& entry);
// "m1: CPU | kernel", one per machine.
std::vector<std::string> machineLines(const RunSet& set);

// The numbers of these entries, runs in a row as a range: "1-3, 7, 9".
std::string idList(const RunSet& set, const std::vector<std::size_t>& entries);

} // namespace fftlog
