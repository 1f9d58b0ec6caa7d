#include "platform/exact_math.h"

#include <cmath>

namespace platform::exact {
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
double reduce(double degrees) { return std::fmod(std::fabs(degrees), 360.0); }

// sin and cos of a reduced angle, through its octant.
void sincos_reduced(double d, double& s, double& c) {
    const int quadrant = static_cast<int>(d / 90.0);  // 0..3 (4 only at rounding edge)
    double r = d - 90.0 * quadrant;                    // [0, 90)
    bool swap = false;
    if (r > 45.0) {
        r = 90.0 - r;
        swap = true;
    }
    const double x = r * kRadPerDeg;
    double sr = sin_poly(x), cr = cos_poly(x);
    if (swap) {
        const double t = sr;
        sr = cr;
        cr = t;
    }
    switch (quadrant & 3) {
        case 0: s = sr; c = cr; break;
        case 1: s = cr; c = -sr; break;
        case 2: s = -sr; c = -cr; break;
        default: s = -cr; c = sr; break;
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

}  // namespace

double sin_deg(double degrees) {
    if (!std::isfinite(degrees)) return std::nan("");
    double s, c;
    sincos_reduced(reduce(degrees), s, c);
    return degrees < 0 ? -s : s;
}

double cos_deg(double degrees) {
    if (!std::isfinite(degrees)) return std::nan("");
    double s, c;
    sincos_reduced(reduce(degrees), s, c);
    return c;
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

double hypot(double x, double y) { return std::sqrt(x * x + y * y); }

}  // namespace platform::exact
