#include "runtime/collision.h"

#include <gtest/gtest.h>

using namespace runtime;

namespace {

// A 40 x 10 bar with its origin at its left end, middle height.
SpriteInfo bar() {
    SpriteInfo s;
    s.name = "bar";
    s.width = 40;
    s.height = 10;
    s.origin = {0, 5};
    s.frames = {"bar.svg"};
    return s;
}

SpriteInfo disc() {
    SpriteInfo s = bar();
    s.name = "disc";
    s.width = s.height = 20;
    s.origin = {10, 10};
    CollisionShape c;
    c.type = CollisionShape::Type::circle;
    c.center = {10, 10};
    c.radius = 10;
    s.shapes = {c};
    return s;
}

}  // namespace

TEST(Collision, PlacementRotatesCounterclockwiseAndMirrors) {
    const SpriteInfo s = bar();
    struct Case {
        Placement p;
        Vec2 far_end;  // where the bar's far end (40, 5) lands
    } cases[] = {
        {{100, 100, 1, 1, 0}, {140, 100}},   {{100, 100, 1, 1, 90}, {100, 60}},  // counterclockwise: up the screen
        {{100, 100, -1, 1, 0}, {60, 100}},                                       // mirrored
        {{100, 100, -1, 1, 90}, {100, 140}},                                     // mirrored, then turned
        {{100, 100, 2, 1, 180}, {20, 100}},
    };
    for (const auto& c : cases) {
        const Vec2 v = place_point(s, c.p, {40, 5});
        EXPECT_NEAR(v.x, c.far_end.x, 1e-9) << c.p.angle << " " << c.p.xscale;
        EXPECT_NEAR(v.y, c.far_end.y, 1e-9) << c.p.angle << " " << c.p.xscale;
    }
}

TEST(Collision, OverlapFollowsRotationAndScale) {
    const SpriteInfo b = bar(), d = disc();
    const auto disc_at = [&](double x, double y) { return place_shapes(d, {x, y, 1, 1, 0}); };
    // The bar turned to 90 degrees reaches up to y = 60.
    const auto up = place_shapes(b, {100, 100, 1, 1, 90});
    EXPECT_TRUE(overlap(up, disc_at(100, 55)));
    EXPECT_FALSE(overlap(up, disc_at(100, 45)));
    EXPECT_FALSE(overlap(up, disc_at(140, 100)));  // where it would be unturned
    // Mirrored, it reaches left instead of right.
    const auto left = place_shapes(b, {100, 100, -1, 1, 0});
    EXPECT_TRUE(overlap(left, disc_at(55, 100)));
    EXPECT_FALSE(overlap(left, disc_at(145, 100)));
    // Two circles touch exactly at the sum of their radii.
    EXPECT_TRUE(overlap(disc_at(0, 0), disc_at(20, 0)));
    EXPECT_FALSE(overlap(disc_at(0, 0), disc_at(20.1, 0)));
    // Near a polygon's corner but off it on the diagonal.
    EXPECT_FALSE(overlap(place_shapes(b, {0, 0, 1, 1, 0}), disc_at(48, 13)));
}

TEST(Collision, PointTestUsesTheSameShape) {
    const auto shapes = place_shapes(bar(), {100, 100, 1, 1, 90});
    EXPECT_TRUE(contains(shapes, {100, 70}));
    EXPECT_FALSE(contains(shapes, {120, 100}));
    const Box box = placed_bounds(bar(), {100, 100, 1, 1, 90});
    EXPECT_NEAR(box.top, 60, 1e-9);
    EXPECT_NEAR(box.bottom, 100, 1e-9);
    EXPECT_NEAR(box.left, 95, 1e-9);
}
