// soakbench: the description of the program is in programs/soakbench.hpp.
#include "programs/soakbench.hpp"
#include "soak/frame.hpp"

int main(int argc, char** argv) { return soak::soakMain(argc, argv, programs::soakbench); }
