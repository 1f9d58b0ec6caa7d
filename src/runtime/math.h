#pragma once
// Angles in degrees, counterclockwise, 0 = right, 90 = up; screen y grows
// downward. Every trigonometric call of the game goes through here, onto
// functions that give the same bits on every platform.

#include "runtime/exact_math.h"
#include "runtime/real.h"

namespace runtime {

inline Real dcos(Real deg) {
    return exact::cos_deg(deg.value());
}
inline Real dsin(Real deg) {
    return exact::sin_deg(deg.value());
}

// Offset of a point at distance `len` in direction `dir`.
inline Real lengthdir_x(Real len, Real dir) {
    return len * dcos(dir);
}
inline Real lengthdir_y(Real len, Real dir) {
    return -(len * dsin(dir));
}

// Direction from (x1, y1) to (x2, y2), in [0, 360).
inline Real point_direction(Real x1, Real y1, Real x2, Real y2) {
    double d = exact::atan2_deg(-(y2 - y1).value(), (x2 - x1).value());
    if (d < 0) d += 360.0;
    if (d >= 360.0) d -= 360.0;
    return d;
}

inline Real point_distance(Real x1, Real y1, Real x2, Real y2) {
    return exact::hypot((x2 - x1).value(), (y2 - y1).value());
}

}  // namespace runtime
