// The families of cases, each registering its own in the order that the
// report lists them (bench/kernels_bench.cpp).
#pragma once

namespace bench {

template <class Real> void registerKernels(); // bench/kernels.cpp
template <class Real> void registerFftw();    // bench/fftw.cpp: none without FFTW
void addFftwContext();                        // FFTW's version, or why there is none
void registerSweeps();                        // bench/sweeps.cpp
void registerSnapshots();                     // bench/snapshots.cpp
void registerMachine();                       // bench/machine.cpp: x86-64 only

} // namespace bench
