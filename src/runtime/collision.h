#pragma once
// Collision shapes placed in the scene: a sprite's shapes moved to an
// entity's position, scale (negative mirrors) and rotation, and the overlap
// and point tests between them.

#include <vector>

#include "runtime/assets.h"

namespace runtime {

struct Placement {
    double x = 0, y = 0;
    double xscale = 1, yscale = 1;
    double angle = 0;  // degrees, counterclockwise on screen
};

struct WorldShape {
    bool circle = false;
    Vec2 center;
    double radius = 0;
    std::vector<Vec2> points;  // convex polygon
};

struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// Sprite-local point (image pixels) to scene coordinates.
Vec2 place_point(const SpriteInfo& s, const Placement& p, Vec2 local);
std::vector<WorldShape> place_shapes(const SpriteInfo& s, const Placement& p);
// The same into `out`, reusing the room its shapes already have.
void place_shapes(const SpriteInfo& s, const Placement& p, std::vector<WorldShape>& out);
// The sprite's whole image rectangle as placed, as an axis-aligned box.
Box placed_bounds(const SpriteInfo& s, const Placement& p);

bool overlap(const WorldShape& a, const WorldShape& b);
bool overlap(const std::vector<WorldShape>& a, const std::vector<WorldShape>& b);
bool contains(const std::vector<WorldShape>& shapes, Vec2 point);

}  // namespace runtime
