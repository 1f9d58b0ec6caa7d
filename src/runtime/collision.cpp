/*
 * Places a sprite's shapes in the scene as circles and convex polygons, then tests those for
 * overlap or for holding a point. Polygons are compared by looking for an axis on which their
 * projections leave a gap; circle pairs need only the distance between centres. Shapes that just
 * touch count as overlapping, and a point on the border counts as inside. Two lists of shapes
 * overlap as soon as one pair does.
 */
#include "runtime/collision.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "runtime/exact_math.h"

namespace runtime {
namespace {

// Corners 15 degrees apart on the curve put the polygon slightly inside it, short by at most 1 -
// cos(7.5 degrees), about 0.9% of the radius.
constexpr int kEllipseSides = 24;

double dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}

// Separating-axis test along the edge normals of `poly`.
bool separated_by_edges(const std::vector<Vec2>& poly, const WorldShape& other) {
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = poly[i], b = poly[(i + 1) % n];
        // The edge turned by a right angle. Its sign does not matter, since the intervals are
        // compared both ways, so either winding works.
        const Vec2 axis{-(b.y - a.y), b.x - a.x};
        const double len = exact::hypot(axis.x, axis.y);
        // Repeated points or a zero scale give an edge without direction; dividing by its length
        // would yield NaN.
        if (len == 0) continue;
        // Unit length keeps projections in scene units, so that a circle's radius can be added to
        // them directly.
        const Vec2 unit{axis.x / len, axis.y / len};
        double min_a = std::numeric_limits<double>::max(), max_a = -min_a;
        for (const Vec2& p : poly) {
            const double d = dot(p, unit);
            min_a = std::min(min_a, d);
            max_a = std::max(max_a, d);
        }
        double min_b, max_b;
        if (other.circle) {
            const double c = dot(other.center, unit);
            min_b = c - other.radius;
            max_b = c + other.radius;
        } else {
            min_b = std::numeric_limits<double>::max();
            max_b = -min_b;
            for (const Vec2& p : other.points) {
                const double d = dot(p, unit);
                min_b = std::min(min_b, d);
                max_b = std::max(max_b, d);
            }
        }
        // Strict comparison: intervals 0..10 and 10..20 share an end, leave no gap and so do not
        // separate.
        if (max_a < min_b || max_b < min_a) return true;
    }
    return false;
}

// The circle's axis toward the polygon's nearest vertex closes the SAT for circle-polygon.
bool circle_separated_from_vertices(const WorldShape& circle, const std::vector<Vec2>& poly) {
    // Needs a polygon with at least one point.
    Vec2 nearest = poly.front();
    double best = std::numeric_limits<double>::max();
    for (const Vec2& p : poly) {
        const double d = exact::hypot(p.x - circle.center.x, p.y - circle.center.y);
        if (d < best) {
            best = d;
            nearest = p;
        }
    }
    // The centre lies on a vertex, so the shapes meet and there is no direction to normalise.
    if (best == 0) return false;
    const Vec2 unit{(nearest.x - circle.center.x) / best, (nearest.y - circle.center.y) / best};
    double min_p = std::numeric_limits<double>::max(), max_p = -min_p;
    for (const Vec2& p : poly) {
        const double d = dot(p, unit);
        min_p = std::min(min_p, d);
        max_p = std::max(max_p, d);
    }
    const double c = dot(circle.center, unit);
    // Example: a square from (0, 0) to (10, 10) and a circle at (-3, -4) of radius 4.5 overlap on
    // both edge normals. Toward the corner the circle spans -9.5..-0.5 and the square starts at 0,
    // so they are apart.
    return max_p < c - circle.radius || c + circle.radius < min_p;
}

// The point is inside when no two edges see it on opposite sides. Accepting either sign matters
// because mirroring reverses the winding. A cross product of zero, on an edge's line, rules
// nothing out.
bool polygon_contains(const std::vector<Vec2>& poly, Vec2 pt) {
    bool positive = false, negative = false;
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = poly[i], b = poly[(i + 1) % n];
        const double cross = (b.x - a.x) * (pt.y - a.y) - (b.y - a.y) * (pt.x - a.x);
        if (cross > 0) positive = true;
        if (cross < 0) negative = true;
        if (positive && negative) return false;
    }
    return true;
}

}  // namespace

namespace {

// A placement with its rotation worked out once, for all the points placed with it.
struct Placer {
    const SpriteInfo& s;
    const Placement& p;
    // Members are initialised in declaration order, so these must stay below p.
    double c = exact::cos_deg(p.angle), sn = exact::sin_deg(p.angle);

    Vec2 operator()(Vec2 local) const {
        // Origin first, then scale, then rotation, so the origin pixel lands exactly on the
        // placement's position. At 90 degrees an offset of (10, 0) ends up 10 pixels above it.
        const double lx = (local.x - s.origin.x) * p.xscale;
        const double ly = (local.y - s.origin.y) * p.yscale;
        // Counterclockwise on a screen whose y grows downward.
        return {p.x + lx * c + ly * sn, p.y - lx * sn + ly * c};
    }
};

}  // namespace

Vec2 place_point(const SpriteInfo& s, const Placement& p, Vec2 local) {
    return Placer{s, p}(local);
}

std::vector<WorldShape> place_shapes(const SpriteInfo& s, const Placement& p) {
    std::vector<WorldShape> out;
    place_shapes(s, p, out);
    return out;
}

void place_shapes(const SpriteInfo& s, const Placement& p, std::vector<WorldShape>& out) {
    const Placer place{s, p};
    // Counts the shapes written in this call; those beyond it are leftovers from an earlier one.
    std::size_t used = 0;
    // The next shape of `out`, its points cleared but their room kept.
    auto next_shape = [&]() -> WorldShape& {
        // Growing the vector may move its shapes, so a returned reference holds only until the
        // next call.
        if (used == out.size()) out.emplace_back();
        WorldShape& w = out[used++];
        w.circle = false;
        w.center = {};
        w.radius = 0;
        w.points.clear();
        return w;
    };
    auto place_polygon = [&](const auto& local) {
        WorldShape& w = next_shape();
        w.points.reserve(std::size(local));
        for (const Vec2& v : local) w.points.push_back(place(v));
    };
    if (s.shapes.empty()) {
        // Without shapes of its own the sprite collides as its whole image, and the loop below has
        // nothing to do.
        const double w = s.width, h = s.height;
        place_polygon(std::array<Vec2, 4>{Vec2{0, 0}, Vec2{w, 0}, Vec2{w, h}, Vec2{0, h}});
    }
    for (const CollisionShape& shape : s.shapes) {
        if (shape.type == CollisionShape::Type::polygon) {
            place_polygon(shape.points);
        } else if (std::fabs(std::fabs(p.xscale) - std::fabs(p.yscale)) < 1e-9) {
            WorldShape& w = next_shape();
            // Equal scale sizes keep a circle round even when one axis is mirrored, hence the
            // absolute values; the centre still moves with the mirroring.
            w.circle = true;
            w.center = place(shape.center);
            w.radius = shape.radius * std::fabs(p.xscale);
        } else {
            // A circle scaled unevenly is an ellipse: close enough as a polygon.
            std::array<Vec2, kEllipseSides> ring;
            // The ring is built in sprite pixels; placing its points stretches and turns it into
            // the ellipse.
            for (int i = 0; i < kEllipseSides; ++i) {
                const double a = 360.0 * i / kEllipseSides;
                ring[static_cast<std::size_t>(i)] = {shape.center.x + shape.radius * exact::cos_deg(a),
                                                     shape.center.y + shape.radius * exact::sin_deg(a)};
            }
            place_polygon(ring);
        }
    }
    // Drops leftovers of a longer earlier result, which would otherwise still collide.
    out.resize(used);
}

Box placed_bounds(const SpriteInfo& s, const Placement& p) {
    Box b{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
          std::numeric_limits<double>::lowest()};
    // Rotation or mirroring can make any corner the outermost, so all four are placed.
    const Placer place{s, p};
    const double w = s.width, h = s.height;
    for (const Vec2 corner : {Vec2{0, 0}, Vec2{w, 0}, Vec2{w, h}, Vec2{0, h}}) {
        const Vec2 at = place(corner);
        b.left = std::min(b.left, at.x);
        b.top = std::min(b.top, at.y);
        b.right = std::max(b.right, at.x);
        b.bottom = std::max(b.bottom, at.y);
    }
    return b;
}

bool overlap(const WorldShape& a, const WorldShape& b) {
    if (a.circle && b.circle) {
        return exact::hypot(a.center.x - b.center.x, a.center.y - b.center.y) <= a.radius + b.radius;
    }
    // Leaves the polygon in `a`. This recurses only once, as two circles were dealt with above.
    if (a.circle) return overlap(b, a);
    if (separated_by_edges(a.points, b)) return false;
    if (b.circle) return !circle_separated_from_vertices(b, a.points);
    // The gap may show only on an edge normal of the second polygon.
    return !separated_by_edges(b.points, a);
}

bool overlap(const std::vector<WorldShape>& a, const std::vector<WorldShape>& b) {
    for (const WorldShape& sa : a)
        for (const WorldShape& sb : b)
            if (overlap(sa, sb)) return true;
    return false;
}

bool contains(const std::vector<WorldShape>& shapes, Vec2 point) {
    return std::any_of(shapes.begin(), shapes.end(), [&](const WorldShape& s) {
        if (s.circle) return exact::hypot(point.x - s.center.x, point.y - s.center.y) <= s.radius;
        return polygon_contains(s.points, point);
    });
}

}  // namespace runtime
