#include "soak/tables.hpp"

#include "blocked/blocked.hpp"

#include <algorithm>

namespace soak {

using support::Complex;

namespace {

// The Taylor coefficient of t^k in sin t (k odd) or cos t (k even),
// (-1)^(k/2) / k!, folded by the compiler with correct rounding.
constexpr double taylor(int k)
{
    double f = 1;
    for (int i = 2; i <= k; ++i)
        f *= i;
    return (k / 2) % 2 == 1 ? -1 / f : 1 / f;
}
struct Coefficients {
    double of[19];
};
constexpr Coefficients coefficients = [] {
    Coefficients c{};
    for (int k = 0; k < 19; ++k)
        c.of[k] = taylor(k);
    return c;
}();

// sin t and cos t for 0 <= t <= pi/4 by their Taylor polynomials to t^17
// and t^18: the first term left out is below 1e-19.
void sinCosOctant(double t, double& s, double& c)
{
    const double t2 = t * t;
    const double* a = coefficients.of;
    double ps = a[17];
    double pc = a[18];
    for (int k = 15; k >= 3; k -= 2)
        ps = a[k] + t2 * ps;
    for (int k = 16; k >= 2; k -= 2)
        pc = a[k] + t2 * pc;
    s = t + t * (t2 * ps);
    c = 1 + t2 * pc;
}

constexpr double quarterPi = support::PIDP / 4;

// The twiddles of the largest size of each precision.
constexpr std::size_t largest = std::size_t{1} << logformat::lastP;
Complex<float> masterSP[largest / 2];
Complex<double> masterDP[largest / 2];
int masterP[2];

template <class Real> Complex<Real>* master();
template <> Complex<float>* master<float>() { return masterSP; }
template <> Complex<double>* master<double>() { return masterDP; }

template <class Real> void makeMaster(int p)
{
    masterP[sizeof(Real) == sizeof(double)] = p;
    Complex<Real>* out = master<Real>();
    for (std::uint32_t k = 0; p > 0 && k < (1u << p) / 2; ++k)
        out[k] = twiddle<Real>(k, p);
}

// The tables of 2^p points are every 2^(maxP - p)-th twiddle of the largest.
template <class Real> void prepareOf(int p)
{
    using L = blocked::ops<Real>;
    const int maxP = masterP[sizeof(Real) == sizeof(double)];
    const Complex<Real>* from = master<Real>();
    const int n = 1 << p;
    blocked::bitrev(p);
    Complex<Real>* full = L::full();
    for (int k = 0; k < n / 2; ++k)
        full[k] = from[static_cast<std::size_t>(k) << (maxP - p)];
    const int blockP = std::min(p, blocked::blockP);
    Complex<Real>* block = L::block();
    for (int k = 0; k < (1 << blockP) / 2; ++k)
        block[k] = from[static_cast<std::size_t>(k) << (maxP - blockP)];
    Complex<Real>* source = L::source();
    Complex<Real> tone[16];
    for (std::uint32_t j = 0; j < 16; ++j)
        tone[j] = sample<Real>(j);
    for (int j = 0; j < n; ++j)
        source[j] = tone[j % 16];
}

} // namespace

void unitCircle(std::uint32_t k, int bits, double& c, double& s)
{
    // The angle is (pi / 4) (octant + x), x in [0, 1) exact.
    const std::uint64_t eighths = std::uint64_t{k} << 3;
    const int octant = static_cast<int>((eighths >> bits) & 7);
    const std::uint64_t rest = eighths & ((std::uint64_t{1} << bits) - 1);
    double x = static_cast<double>(rest) / static_cast<double>(std::uint64_t{1} << bits);
    if (octant % 2 == 1)
        x = 1 - x;
    double sn = 0, cs = 0;
    sinCosOctant(quarterPi * x, sn, cs);
    // (cos, sin) of each octant from those of its reduced angle.
    const double cosOf[8] = {cs, sn, -sn, -cs, -cs, -sn, sn, cs};
    const double sinOf[8] = {sn, cs, cs, sn, -sn, -cs, -cs, -sn};
    c = cosOf[octant];
    s = sinOf[octant];
}

template <class Real> Complex<Real> twiddle(std::uint32_t k, int p)
{
    double c = 0, s = 0;
    unitCircle(k, p, c, s);
    return {static_cast<Real>(c), static_cast<Real>(-s)};
}

template <class Real> Complex<Real> sample(std::uint32_t j)
{
    double c = 0, s = 0;
    unitCircle(j % 16, 4, c, s);
    return {static_cast<Real>(c), static_cast<Real>(s)};
}

template Complex<float> twiddle<float>(std::uint32_t, int);
template Complex<double> twiddle<double>(std::uint32_t, int);
template Complex<float> sample<float>(std::uint32_t);
template Complex<double> sample<double>(std::uint32_t);

void makeMasters(int maxPSP, int maxPDP)
{
    makeMaster<float>(maxPSP);
    makeMaster<double>(maxPDP);
}

void prepare(const Task& task)
{
    if (task.precision == 0)
        prepareOf<float>(task.p);
    else
        prepareOf<double>(task.p);
}

} // namespace soak
