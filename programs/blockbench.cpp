// blockbench: the description of the program is in programs/blockbench.hpp.
#include "programs/blockbench.hpp"

int main() { return harness::frame(programs::blockbench, "/proc/cpuinfo", "/proc/version"); }
