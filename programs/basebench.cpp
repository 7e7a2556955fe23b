// basebench: the description of the program is in programs/basebench.hpp.
#include "programs/basebench.hpp"

int main() { return harness::frame(programs::basebench, "/proc/cpuinfo", "/proc/version"); }
