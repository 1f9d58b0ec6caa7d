#pragma once
// The game's number type. Every comparison is tolerant: two values closer
// than `kEpsilon` are equal, so fades and approaches that never quite reach
// their target still end. Using `Real` for every game field makes the
// tolerant comparison the default; raw doubles are only for arithmetic that
// never feeds a comparison.

#include <cmath>
#include <compare>

namespace runtime {

inline constexpr double kEpsilon = 0.00001;

class Real {
public:
    constexpr Real() = default;
    constexpr Real(double v) : v_(v) {}  // NOLINT: implicit on purpose
    constexpr Real(int v) : v_(v) {}     // NOLINT

    [[nodiscard]] constexpr double value() const { return v_; }
    constexpr explicit operator double() const { return v_; }

    // A value used as a condition is true above 0.5.
    [[nodiscard]] constexpr bool truthy() const { return v_ > 0.5; }
    [[nodiscard]] int to_int() const { return static_cast<int>(std::round(v_)); }

    constexpr Real& operator+=(Real o) {
        v_ += o.v_;
        return *this;
    }
    constexpr Real& operator-=(Real o) {
        v_ -= o.v_;
        return *this;
    }
    constexpr Real& operator*=(Real o) {
        v_ *= o.v_;
        return *this;
    }
    constexpr Real& operator/=(Real o) {
        v_ /= o.v_;
        return *this;
    }

    friend constexpr Real operator+(Real a, Real b) { return a.v_ + b.v_; }
    friend constexpr Real operator-(Real a, Real b) { return a.v_ - b.v_; }
    friend constexpr Real operator*(Real a, Real b) { return a.v_ * b.v_; }
    friend constexpr Real operator/(Real a, Real b) { return a.v_ / b.v_; }
    friend constexpr Real operator-(Real a) { return -a.v_; }

    friend constexpr bool operator==(Real a, Real b) {
        const double d = a.v_ - b.v_;
        return (d < 0 ? -d : d) < kEpsilon;
    }
    friend constexpr bool operator<(Real a, Real b) { return a.v_ < b.v_ && !(a == b); }
    friend constexpr bool operator>(Real a, Real b) { return a.v_ > b.v_ && !(a == b); }
    friend constexpr bool operator<=(Real a, Real b) { return !(a > b); }
    friend constexpr bool operator>=(Real a, Real b) { return !(a < b); }

private:
    double v_ = 0;
};

// x approaches t at rate k: every frame x += (t - x) * k.
constexpr void approach(Real& x, Real target, Real rate) {
    x += (target - x) * rate;
}

inline Real floor(Real a) {
    return std::floor(a.value());
}
inline Real abs(Real a) {
    return std::fabs(a.value());
}
inline Real min(Real a, Real b) {
    return a.value() < b.value() ? a : b;
}
inline Real max(Real a, Real b) {
    return a.value() > b.value() ? a : b;
}

}  // namespace runtime
