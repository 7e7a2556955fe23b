// The clock of the processor that the program is on, measured: chains of
// dependent integer additions, one a cycle on every core of x86-64, armhf
// and aarch64, timed on the pass clock (support::readClock).
//
// A try is chainRounds x 1000 additions; the measurement makes one try to
// warm up, then up to chainTries, and keeps the fastest: a try that the
// scheduler, an interrupt or a hypervisor interrupted only takes longer.
// Its figure is that of the fastest try, and there is none where the two
// fastest differ by more than chainAgreement (the clock changed during the
// measurement, or every try was interrupted).  So the figure lies within
// chainAgreement of the clock while the chain ran, or there is none.
// (A program on the core's other hardware thread slows the chain itself by
// a few per cent: the figure is then that much low.)
//
// The tries stop once the measurement has taken chainBudget seconds: at
// 600 MHz a try takes 0.17 ms and the whole measurement 1 ms, at 100 MHz
// one try 1 ms and the measurement at most 5 ms.
#pragma once

namespace support {

inline constexpr int chainRounds = 100; // a try: 100 000 additions
inline constexpr int chainTries = 5;
inline constexpr double chainAgreement = 0.01;
inline constexpr double chainBudget = 0.004;

// The measured clock in kHz, or 0 where there is none.
long chainKHz();

// What the conditions measure the clock with: chainKHz where this build has
// the chain (x86-64, armhf, aarch64), nullptr elsewhere; a test or a
// stand-in program puts its own in its place.
using ChainMeasurer = long (*)();
extern ChainMeasurer measureChain;

// One try of `rounds` x 1000 dependent additions; the measurement times it.
void additionChain(int rounds);

} // namespace support
