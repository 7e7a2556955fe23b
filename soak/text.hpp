// The lines of the soak log and of the console (support/soakformat.hpp),
// each made once into a fixed buffer and written to every output that
// takes it.
#pragma once

#include "soak/options.hpp"
#include "soak/series.hpp"
#include "soak/summary.hpp"

#include <cstddef>

namespace soak {

// How a soak ended before its time: what stopped it ("SIGINT") and the
// second that came at; empty where it ran to its end.
struct Stop {
    char by[64] = {};
    int second = 0;
};

// Each returns the text made, valid until the next call of the same one.
const char* settingsText(const Settings& settings);
const char* zonesText(const Layout& layout, const support::Zones& zones);
const char* policiesText(const Layout& layout);
const char* headingText(const Layout& layout);
const char* rowText(const Layout& layout, const Settings& settings, const Second& s);
const char* summaryText(const Result& r, const Settings& settings, const Stop& stop);

// The console's progress over the seconds since the last line.
class Progress {
public:
    void add(const Second& s);
    // The line for the seconds added since the last one (and starts anew).
    const char* line(int second, unsigned long long wrongSoFar);

private:
    int seconds_ = 0, loadSeconds_ = 0;
    double mflops_ = 0;
    long mhzLo_ = 0, mhzHi_ = 0;
    int hottest_ = 0;
    bool hot_ = false, flagsValid_ = false;
    unsigned long flags_ = 0;
    int phase_ = 0;
};

} // namespace soak
