#pragma once
// Angles in degrees, counterclockwise, 0 = right, 90 = up; screen y grows
// downward. Every trigonometric call of the game goes through here so that
// the whole game can switch to bit-exact implementations in one place.

#include "platform/real.h"

#include <cmath>
#include <numbers>

namespace platform {

inline double deg_to_rad(double d) { return d * (std::numbers::pi / 180.0); }

inline Real dcos(Real deg) { return std::cos(deg_to_rad(deg.value())); }
inline Real dsin(Real deg) { return std::sin(deg_to_rad(deg.value())); }

// Offset of a point at distance `len` in direction `dir`.
inline Real lengthdir_x(Real len, Real dir) { return len * dcos(dir); }
inline Real lengthdir_y(Real len, Real dir) { return -(len * dsin(dir)); }

// Direction from (x1, y1) to (x2, y2), in [0, 360).
inline Real point_direction(Real x1, Real y1, Real x2, Real y2) {
    double d = std::atan2(-(y2 - y1).value(), (x2 - x1).value()) * (180.0 / std::numbers::pi);
    if (d < 0) d += 360.0;
    if (d >= 360.0) d -= 360.0;
    return d;
}

inline Real point_distance(Real x1, Real y1, Real x2, Real y2) {
    return std::hypot((x2 - x1).value(), (y2 - y1).value());
}

}  // namespace platform
