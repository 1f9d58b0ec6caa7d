#include "runtime/exact_math.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace runtime::exact {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadPerDeg = kPi / 180.0;

// Taylor series on |x| <= pi/4, where the terms past x^17 are below 1e-17.
double sin_poly(double x) {
    const double x2 = x * x;
    double term = x, sum = x;
    for (int n = 1; n <= 8; ++n) {
        term = -term * x2 / ((2.0 * n) * (2.0 * n + 1));
        sum += term;
    }
    return sum;
}

double cos_poly(double x) {
    const double x2 = x * x;
    double term = 1, sum = 1;
    for (int n = 1; n <= 9; ++n) {
        term = -term * x2 / ((2.0 * n - 1) * (2.0 * n));
        sum += term;
    }
    return sum;
}

// |degrees| brought into [0, 360): exact, since fmod is exact (the sign is
// handled by symmetry, as adding 360 to a small negative angle would round).
double reduce(double degrees) {
    return std::fmod(std::fabs(degrees), 360.0);
}

// sin (or, with `want_cos`, cos) of a reduced angle, through its octant.
// Only the one series the answer needs is summed: they are most of the
// cost of every position, rotation and collision shape.
double sincos_reduced(double d, bool want_cos) {
    const int quadrant = static_cast<int>(d / 90.0);  // 0..3 (4 only at rounding edge)
    double r = d - 90.0 * quadrant;                   // [0, 90)
    bool swap = false;
    if (r > 45.0) {
        r = 90.0 - r;
        swap = true;
    }
    const double x = r * kRadPerDeg;
    // In quadrants 1 and 3 sin is ±cos of the remainder and cos is ±sin;
    // past 45 degrees the octant swaps them once more.
    const bool odd_quadrant = (quadrant & 1) != 0;
    const bool use_sin_series = (want_cos == odd_quadrant) != swap;
    const double v = use_sin_series ? sin_poly(x) : cos_poly(x);
    switch (quadrant & 3) {
        case 0:
            return v;
        case 1:
            return want_cos ? -v : v;
        case 2:
            return -v;
        default:
            return want_cos ? v : -v;
    }
}

// atan on |t| <= 1, halving the angle twice so the series converges fast.
double atan_small(double t) {
    for (int i = 0; i < 2; ++i) t = t / (1.0 + std::sqrt(1.0 + t * t));
    const double t2 = t * t;
    double term = t, sum = t;
    for (int n = 1; n <= 12; ++n) {
        term = -term * t2;
        sum += term / (2.0 * n + 1);
    }
    return 4.0 * sum;
}

// The last angles asked for, with both their sine and cosine: a frame asks
// for the same few angles again and again (a spike's direction, a sprite's
// rotation for its shape and its bounds), and a lookup costs far less than
// a series. A pure function's memo changes no result.
struct Memo {
    std::uint64_t bits = ~std::uint64_t{0};  // no angle has these bits: they are a NaN
    double sin = 0, cos = 0;
};

const Memo& sincos_deg(double degrees) {
    thread_local std::array<Memo, 256> memo;
    std::uint64_t bits;
    std::memcpy(&bits, &degrees, sizeof bits);
    Memo& m = memo[static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> 56)];
    if (m.bits != bits) {
        const double d = reduce(degrees);
        const double s = sincos_reduced(d, false);
        m = {bits, degrees < 0 ? -s : s, sincos_reduced(d, true)};
    }
    return m;
}

}  // namespace

double sin_deg(double degrees) {
    if (!std::isfinite(degrees)) return std::nan("");
    return sincos_deg(degrees).sin;
}

double cos_deg(double degrees) {
    if (!std::isfinite(degrees)) return std::nan("");
    return sincos_deg(degrees).cos;
}

double atan2_deg(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return std::nan("");
    if (x == 0 && y == 0) return 0;
    const double ax = std::fabs(x), ay = std::fabs(y);
    // Angle of the first-quadrant point, in radians.
    double a;
    if (ay <= ax)
        a = atan_small(ay / ax);
    else
        a = kPi / 2 - atan_small(ax / ay);
    if (x < 0) a = kPi - a;
    if (y < 0) a = -a;
    return a / kRadPerDeg;
}

double hypot(double x, double y) {
    return std::sqrt(x * x + y * y);
}

}  // namespace runtime::exact
