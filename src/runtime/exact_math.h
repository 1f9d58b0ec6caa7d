#pragma once
// Trigonometry that gives the same bits on every compiler, standard library
// and processor: only +, -, *, / and sqrt, which IEEE 754 rounds the same
// everywhere. Positions, angles and collisions all come from these, so a
// recorded run replays identically in the desktop and the browser builds.

namespace runtime::exact {

double sin_deg(double degrees);
double cos_deg(double degrees);
// Angle of (x, y) in degrees, in (-180, 180], like atan2.
double atan2_deg(double y, double x);
double hypot(double x, double y);

}  // namespace runtime::exact
