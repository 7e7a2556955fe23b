// Stand-in sine and cosine for sweeps whose test signal's values do not
// matter: under an emulator the maths library's sincosf and sincos are most
// of what a sweep without a transform costs (12 s of qemu-arm per sweep).
//
// Included by exactly one file of a program, this replaces the library's
// functions in that program.  While standInMaths is set, the sine and the
// cosine of x both come back as x: a store, and the angle of every sample
// stays visible bit for bit.  Otherwise the call goes on to the library.
#pragma once

#include <dlfcn.h>

namespace testing_support {

#ifndef FFTBENCH_STANDIN_MATHS_DEFAULT
#define FFTBENCH_STANDIN_MATHS_DEFAULT false
#endif
inline bool standInMaths = FFTBENCH_STANDIN_MATHS_DEFAULT;

// Sets standInMaths for a scope.
class StandInMaths {
public:
    StandInMaths() : was_(standInMaths) { standInMaths = true; }
    ~StandInMaths() { standInMaths = was_; }
    StandInMaths(const StandInMaths&) = delete;
    StandInMaths& operator=(const StandInMaths&) = delete;

private:
    bool was_;
};

template <class Real> using SinCos = void (*)(Real, Real*, Real*);

template <class Real> SinCos<Real> library(const char* name)
{
    return reinterpret_cast<SinCos<Real>>(dlsym(RTLD_NEXT, name));
}

} // namespace testing_support

extern "C" void sincosf(float x, float* s, float* c) noexcept
{
    if (testing_support::standInMaths) {
        *s = x;
        *c = x;
        return;
    }
    static const testing_support::SinCos<float> next = testing_support::library<float>("sincosf");
    next(x, s, c);
}

extern "C" void sincos(double x, double* s, double* c) noexcept
{
    if (testing_support::standInMaths) {
        *s = x;
        *c = x;
        return;
    }
    static const testing_support::SinCos<double> next = testing_support::library<double>("sincos");
    next(x, s, c);
}
