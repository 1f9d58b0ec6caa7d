/*
 * Steps each visual effect through a bare world and compares its position, size, transparency and
 * lifetime with values worked out by hand. The tests create an effect, run an exact number of
 * frames and then read either its fields, the view or the draw list. Table-driven tests build a
 * new world for each row so that nothing is left over from the row before. Where an effect starts
 * with random values, a test either checks their range over many effects or overwrites them first.
 */
#include "fx/effects.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "runtime/math.h"
#include "runtime/world.h"

namespace gyrelle::testing {
namespace {

using runtime::Color;
using runtime::Entity;
using runtime::Real;

constexpr Color kYellow{250, 240, 80};
constexpr Color kOrange{255, 111, 0};

// Something for a pulse to come from.
class Emitter final : public Entity {
public:
    GYRELLE_KIND("emitter")
};

// A bare world of one scene: effects need nothing of the game around them.
class EffectsTest : public ::testing::Test {
protected:
    // Replaces the previous world, so references to entities made before this call must not be
    // used after it.
    runtime::World& make_world(int scene_width = 480) {
        runtime::WorldConfig c;
        c.scenes = {runtime::SceneDef{0, "fx", scene_width, 800, {}, {}}};
        // A fixed seed makes the random draws the same on every run, so the tests that expect each
        // possible value to turn up cannot fail by chance.
        c.seed = 7;
        c.log = [](const std::string&) {};
        world_ = std::make_unique<runtime::World>(std::move(c));
        world_->start();
        world_->tweens().init();
        return *world_;
    }
    void SetUp() override { make_world(); }

    void run(int frames) {
        for (int i = 0; i < frames; ++i) world_->tick();
    }
    // Looks the entity up by id, since a reference to one that has been removed would dangle.
    bool alive(runtime::EntityId id) const { return world_->get(id) != nullptr; }
    runtime::World& w() { return *world_; }

    std::unique_ptr<runtime::World> world_;
};

TEST_F(EffectsTest, EachEffectRemovesItselfInItsOwnStep) {
    // The lifetimes follow from the fading. The pulse is an explosion circle that starts at alpha
    // 1 instead of 0.9, and at 0.01 a step this gives it ten steps more, 102 against 92. The
    // rising text goes from 2 to 0 in 100 steps of 0.02 and leaves in the next.
    struct Case {
        const char* name;
        std::function<Entity&(runtime::World&)> create;
        int removed_in_step;
    } cases[] = {
        {"explosion circle", [](runtime::World& w) -> Entity& { return w.create<PlaneExplosionCirlce>(100, 100); }, 92},
        {"attention pulse",
         [](runtime::World& w) -> Entity& { return emit_attention_pulse_from(w.create<Emitter>(100, 100)); }, 102},
        {"screen shake", [](runtime::World& w) -> Entity& { return w.create<ShakeView>(0, 0); }, 30},
        {"unlock square", [](runtime::World& w) -> Entity& { return w.create<UnlockmodeEffect>(240, 400); }, 91},
        {"rising text", [](runtime::World& w) -> Entity& { return w.create<FlyingtextEffect>(240, 400); }, 101},
        // 480 / 7 frames in, held until 137, 69 frames out.
        {"sliding notice", [](runtime::World& w) -> Entity& { return w.create<IncomingText>(240, 458); }, 206},
    };
    for (const Case& c : cases) {
        make_world();
        const runtime::EntityId id = c.create(w()).id();
        // Checking one step before the end and then the end itself pins the removal to a single
        // step.
        run(c.removed_in_step - 1);
        EXPECT_TRUE(alive(id)) << c.name << " is still alive after step " << c.removed_in_step - 1;
        run(1);
        EXPECT_FALSE(alive(id)) << c.name << " is gone in step " << c.removed_in_step;
    }
}

TEST_F(EffectsTest, ExplosionCircleStartsJitteredWithinItsRanges) {
    std::set<int> dxs;
    std::set<std::uint32_t> colours;
    // The circles are read before any frame runs, so these are their starting values.
    for (int i = 0; i < 300; ++i) {
        const auto& c = w().create<PlaneExplosionCirlce>(100, 200);
        const double dx = c.x.value() - 100, dy = c.y.value() - 200;
        // Equal to its own rounding means that the jitter is in whole pixels.
        EXPECT_EQ(dx, std::round(dx));
        EXPECT_EQ(dy, std::round(dy));
        EXPECT_TRUE(dx >= -8 && dx <= 8 && dy >= -8 && dy <= 8) << dx << ", " << dy;
        EXPECT_TRUE(c.size_target >= 6 && c.size_target <= 24 && c.size_target == std::round(c.size_target.value()));
        EXPECT_EQ(c.size, 2);
        EXPECT_EQ(c.image_alpha, 0.9);
        EXPECT_TRUE(c.color == kYellow || c.color == kOrange);
        dxs.insert(static_cast<int>(dx));
        // Packs the three channels into one number that a set can order: (250, 240, 80) becomes
        // 0xFAF050.
        colours.insert(c.color.r << 16 | c.color.g << 8 | c.color.b);
    }
    EXPECT_EQ(dxs.size(), 17u);  // every jitter from -8 to 8 turns up
    EXPECT_EQ(colours.size(), 2u);
}

TEST_F(EffectsTest, ExplosionCircleGrowsTowardItsTarget) {
    auto& c = w().create<PlaneExplosionCirlce>(100, 200);
    // Overwrites the random target to make the growth predictable. The gap of 18 adds 1.8 and the
    // remaining 16.2 adds 1.62, which gives 5.42 after two steps.
    c.size_target = 20;
    run(2);
    EXPECT_DOUBLE_EQ(c.size.value(), 2 + 1.8 + 1.62);  // 0.1 of the remaining gap each step
    EXPECT_NEAR(c.image_alpha.value(), 0.88, 1e-12);
}

TEST_F(EffectsTest, AttentionPulseSitsExactlyBehindItsEmitterAndStaysPut) {
    struct Case {
        Real x, y, depth;
        Color color;
    } cases[] = {{120, 640, -100, runtime::kWhite}, {53.5, 300, -102, Color{60, 95, 200}}};
    for (const Case& c : cases) {
        auto& emitter = w().create<Emitter>(c.x, c.y);
        emitter.depth = c.depth;
        auto& pulse = emit_attention_pulse_from(emitter, c.color);
        EXPECT_EQ(pulse.x, c.x);
        EXPECT_EQ(pulse.y, c.y);
        EXPECT_EQ(pulse.size, 16);
        EXPECT_EQ(pulse.size_target, 38);
        EXPECT_EQ(pulse.depth, c.depth + 10);
        EXPECT_EQ(pulse.image_alpha, 1);
        EXPECT_EQ(pulse.color, c.color);

        // The emitter moves off after the pulse was made. The pulse must have taken over the
        // position as it was then, and must not follow.
        emitter.x += 200;
        emitter.y -= 100;
        run(10);
        EXPECT_EQ(pulse.x, c.x);
        EXPECT_EQ(pulse.y, c.y);
    }
}

TEST_F(EffectsTest, ShakeUsesOnlyNonZeroOffsetsAndResetsAtTheEnd) {
    // Zero is left out, so the view is visibly displaced on both axes in each step until the shake
    // ends.
    const std::set<int> allowed{-2, -1, 1, 2};
    w().create<ShakeView>(0, 0);
    for (int step = 1; step < 30; ++step) {
        run(1);
        EXPECT_TRUE(allowed.count(w().view().view.x)) << "step " << step << ": " << w().view().view.x;
        EXPECT_TRUE(allowed.count(w().view().view.y)) << "step " << step << ": " << w().view().view.y;
    }
    run(1);
    EXPECT_FALSE(w().exists<ShakeView>());
    EXPECT_EQ(w().view().view.x, 0);
    EXPECT_EQ(w().view().view.y, 0);
}

// The first shake ends in step 30, when the second is in its twentieth. The view must stay
// displaced in that step too, and comes to rest in step 40 with the end of the second.
TEST_F(EffectsTest, OverlappingShakesRestOnlyWhenTheLastEnds) {
    w().create<ShakeView>(0, 0);
    run(10);
    w().create<ShakeView>(0, 0);
    for (int step = 11; step < 40; ++step) {
        run(1);
        EXPECT_NE(w().view().view.x, 0) << "step " << step;
        EXPECT_NE(w().view().view.y, 0) << "step " << step;
    }
    EXPECT_EQ(w().count<ShakeView>(), 1);
    run(1);
    EXPECT_EQ(w().count<ShakeView>(), 0);
    EXPECT_EQ(w().view().view.x, 0);
    EXPECT_EQ(w().view().view.y, 0);
}

TEST_F(EffectsTest, UnlockSquareStartsWhiteWithARandomFling) {
    std::set<double> speeds;
    for (int i = 0; i < 60; ++i) {
        const auto& s = w().create<UnlockmodeEffect>(240, 400);
        speeds.insert(s.speed().value());
        EXPECT_TRUE(s.direction() >= 0 && s.direction() < 360);
        EXPECT_EQ(s.color, runtime::kWhite);
        // Starting above 1 delays the visible fade, because the square looks solid until the value
        // drops below 1.
        EXPECT_EQ(s.image_alpha, 3);
        EXPECT_EQ(s.grv, 0.1);
        EXPECT_EQ(s.size, 32);
    }
    // Sixty squares are enough, with this seed, for the three whole speeds to turn up, and nothing
    // between them may.
    EXPECT_EQ(speeds, (std::set<double>{2, 3, 4}));
}

TEST_F(EffectsTest, UnlockSquareFliesOutAndBackThroughItsStart) {
    // Along its direction after k steps: k*s - 0.05*k*(k + 1).
    struct Case {
        Real speed, direction;
        int steps;
        double along;
    } cases[] = {
        {2, 30, 20, 19},     {3, 30, 30, 43.5},    {4, 200, 40, 78},
        {2, 30, 90, -229.5}, {3, 111, 90, -139.5}, {4, 200, 90, -49.5},
    };
    // The speed loses 0.1 before each move, so the distance is the sum of s - 0.1 * i for i from 1
    // to k. With speed 2 and 20 steps that is 40 - 21 = 19. After 90 steps it is 180 - 409.5 =
    // -229.5, where the minus sign puts the square on the far side of its start.
    for (const Case& c : cases) {
        make_world();
        auto& s = w().create<UnlockmodeEffect>(240, 400);
        // Speed and direction are random at creation, so both are set before the first step.
        s.set_speed(c.speed);
        s.set_direction(c.direction);
        run(c.steps);
        EXPECT_NEAR(s.x.value(), 240 + runtime::lengthdir_x(c.along, c.direction).value(), 1e-9)
            << c.speed.value() << " x " << c.steps;
        EXPECT_NEAR(s.y.value(), 400 + runtime::lengthdir_y(c.along, c.direction).value(), 1e-9)
            << c.speed.value() << " x " << c.steps;
    }
}

TEST_F(EffectsTest, UnlockSquareIsOpaqueForSixtyStepsThenFades) {
    auto& s = w().create<UnlockmodeEffect>(240, 400);
    // Going from 3 to 1 in 60 steps means a loss of 1/30 a step. Another 15 steps take off 0.5,
    // and after 90 nothing is left, which fits the removal in step 91.
    run(60);
    EXPECT_EQ(s.image_alpha, 1);
    run(15);
    EXPECT_EQ(s.image_alpha, 0.5);
}

TEST_F(EffectsTest, RisingTextRisesAndFallsBack) {
    // Above its start after k steps: 2*k - 0.02*k*(k + 1).
    struct Case {
        int steps;
        double above;
    } cases[] = {{1, 1.96}, {25, 37}, {49, 49}, {50, 49}, {75, 36}, {100, -2}};
    // The upward speed starts at 2 and loses 0.04 before each move. It reaches zero in step 50, so
    // steps 49 and 50 share the highest point, 49 above the start: 98 - 49 and 100 - 51. On screen
    // y grows downward, hence 400 - c.above.
    for (const Case& c : cases) {
        make_world();
        auto& t = w().create<FlyingtextEffect>(240, 400);
        run(c.steps);
        EXPECT_NEAR(t.y.value(), 400 - c.above, 1e-9) << "after " << c.steps;
        EXPECT_EQ(t.x, 240);
    }
}

TEST_F(EffectsTest, SlidingNoticeSlidesInHoldsAndSlidesOut) {
    // The steps count from the creation of the notice, not from the previous probe.
    struct Probe {
        int step;
        double x;
    };
    struct Case {
        // The notice starts one scene width right of the centre and leaves by the same distance to
        // the left. Each slide speeds up over its first half and slows over the second: at 700
        // wide, a quarter of the way through it has moved 700 * 2 * 0.25 * 0.25 = 87.5, so x is
        // 1050 - 87.5 = 962.5.
        int scene_width;
        std::vector<Probe> probes;
        int removed_in_step;
    } cases[] = {
        // 700 wide: 100 frames in, held to 200, 100 frames out.
        {700,
         {{0, 1050},
          {25, 962.5},
          {50, 700},
          {75, 437.5},
          {100, 350},
          {199, 350},
          {200, 350},
          {225, 262.5},
          {250, 0},
          {299, 350 - 700 * (1 - 2 * 0.01 * 0.01)}},
         300},
        // 480 wide: 480 / 7 frames is about 68.6, taken as 69; held to 137 (2 x 68.6).
        {480, {{0, 720}, {69, 240}, {136, 240}, {137, 240}, {206 - 1, 240 - 480 * (1 - 2.0 / (69 * 69))}}, 206},
    };
    for (const Case& c : cases) {
        make_world(c.scene_width);
        auto& n = w().create<IncomingText>(30, 458);  // the creation x is discarded
        const runtime::EntityId id = n.id();
        int step = 0;
        for (const Probe& p : c.probes) {
            // Runs just the frames between two probes, which is why they have to be listed in
            // rising order.
            run(p.step - step);
            step = p.step;
            // Stops the test on failure, because the lines below read through a reference that is
            // dead if the notice is gone.
            ASSERT_TRUE(alive(id)) << c.scene_width << " at step " << step;
            EXPECT_NEAR(n.x.value(), p.x, 1e-9) << c.scene_width << " at step " << step;
            EXPECT_EQ(n.y, 458);
            EXPECT_EQ(n.image_alpha, 1);
        }
        run(c.removed_in_step - step);
        EXPECT_FALSE(alive(id)) << c.scene_width;
    }
}

TEST_F(EffectsTest, OnlyOneSlidingNoticeShowsAtATime) {
    IncomingText* first = show_incoming_text(w(), 240, 458, "not enough gems..");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->txt, "not enough gems..");
    run(100);
    // While a notice is up the call makes no second one and returns null, and the text on show
    // stays as it was.
    EXPECT_EQ(show_incoming_text(w(), 240, 458, "Daily bonus is not available yet.."), nullptr);
    EXPECT_EQ(w().count<IncomingText>(), 1);
    EXPECT_EQ(first->txt, "not enough gems..");
    // With the 100 frames before, this makes the 206 steps a notice lasts at this width. From here
    // on first points to a removed entity and must not be used.
    run(106);  // the first has left
    EXPECT_EQ(w().count<IncomingText>(), 0);
    IncomingText* next = show_incoming_text(w(), 240, 458, "Daily bonus is not available yet..");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->txt, "Daily bonus is not available yet..");
}

TEST_F(EffectsTest, EffectsDrawAndRestoreTheDrawingState) {
    using runtime::DrawText;
    using runtime::FillCircle;
    using runtime::FillRect;
    using runtime::kBlack;
    using runtime::kWhite;
    // The check receives the commands drawn in the first frame. color_after is the drawing colour
    // left behind: the circle leaves its own, the other effects leave white.
    struct Case {
        const char* name;
        std::function<void(runtime::World&)> create;
        std::function<void(const std::vector<runtime::DrawCommand>&)> check;
        Color color_after;
    } cases[] = {
        {"explosion circle",
         [](runtime::World& w) {
             auto& c = w.create<PlaneExplosionCirlce>(0, 0);
             // Position and size are random at creation. They are fixed here, and a size equal to
             // its target does not grow, so the radius is still 10 after the step.
             c.x = 100;
             c.y = 50;
             c.size = 10;
             c.size_target = 10;
             c.color = kOrange;
         },
         [](const auto& cmds) {
             ASSERT_EQ(cmds.size(), 1u);
             const auto& c = std::get<FillCircle>(cmds[0]);
             EXPECT_EQ(c.x, 100);
             EXPECT_EQ(c.radius, 10);
             EXPECT_EQ(c.color, kOrange);
             EXPECT_NEAR(c.alpha, 0.89, 1e-12);
         },
         kOrange},
        {"unlock square",
         [](runtime::World& w) {
             auto& s = w.create<UnlockmodeEffect>(100, 50);
             // Without speed or pull the square stays at (100, 50), and its size of 32 reaches 16
             // to each side: 84 to 116 and 34 to 66.
             s.set_speed(0);
             s.grv = 0;
             s.color = Color{210, 113, 210};
         },
         [](const auto& cmds) {
             ASSERT_EQ(cmds.size(), 1u);
             const auto& r = std::get<FillRect>(cmds[0]);
             EXPECT_EQ(r.x1, 84);
             EXPECT_EQ(r.y1, 34);
             EXPECT_EQ(r.x2, 116);
             EXPECT_EQ(r.y2, 66);
             EXPECT_EQ(r.color, (Color{210, 113, 210}));
             EXPECT_EQ(r.alpha, 1);
         },
         kWhite},
        {"rising text",
         [](runtime::World& w) {
             auto& t = w.create<FlyingtextEffect>(100, 50);
             t.txt = "+10";
         },
         [](const auto& cmds) {
             ASSERT_EQ(cmds.size(), 2u);
             // The shadow is drawn first so that the text lies over it.
             const auto& shadow = std::get<DrawText>(cmds[0]);
             const auto& text = std::get<DrawText>(cmds[1]);
             EXPECT_EQ(shadow.font, "fnt_stats");
             EXPECT_EQ(shadow.text, "+10");
             EXPECT_EQ(shadow.color, kBlack);
             // One step brings the text's alpha from 2 to 1.98. The shadow is drawn at half of
             // that, 0.99, while the text itself is capped at 1.
             EXPECT_NEAR(shadow.alpha, 0.99, 1e-12);
             EXPECT_EQ(text.color, kWhite);
             EXPECT_EQ(text.alpha, 1);
             EXPECT_DOUBLE_EQ(text.y, shadow.y - 2);
         },
         kWhite},
        {"sliding notice", [](runtime::World& w) { show_incoming_text(w, 240, 458, "not enough gems.."); },
         [](const auto& cmds) {
             ASSERT_EQ(cmds.size(), 2u);
             const auto& shadow = std::get<DrawText>(cmds[0]);
             const auto& text = std::get<DrawText>(cmds[1]);
             EXPECT_EQ(shadow.font, "fnt_tutorial");
             EXPECT_EQ(shadow.color, kBlack);
             EXPECT_EQ(shadow.alpha, 0.5);
             EXPECT_EQ(shadow.y, 458);
             EXPECT_EQ(text.color, kWhite);
             EXPECT_EQ(text.alpha, 1);
             EXPECT_EQ(text.y, 456);
         },
         kWhite},
        {"screen shake", [](runtime::World& w) { w.create<ShakeView>(0, 0); },
         [](const auto& cmds) { EXPECT_TRUE(cmds.empty()); }, kWhite},
    };
    for (const Case& c : cases) {
        // The checks sit in separate functions, so the trace tells which effect a failure belongs
        // to.
        SCOPED_TRACE(c.name);
        make_world();
        c.create(w());
        run(1);
        c.check(w().draw_list().commands);
        EXPECT_EQ(w().draw().alpha(), 1);
        EXPECT_EQ(w().draw().color(), c.color_after);
    }
}

// The effects are dumped before any step, so the expected numbers are starting values; random ones
// are set by hand first.
TEST_F(EffectsTest, DumpsWriteEveryNamedField) {
    struct Case {
        const char* name;
        std::function<Entity&(runtime::World&)> create;
        nlohmann::json expected;
    } cases[] = {
        {"explosion circle",
         [](runtime::World& w) -> Entity& {
             auto& c = w.create<PlaneExplosionCirlce>(0, 0);
             c.size_target = 12;
             c.color = kYellow;
             return c;
         },
         {{"size_target", 12}, {"size", 2}, {"alpha", 0.9}, {"color", {250, 240, 80}}}},
        {"screen shake", [](runtime::World& w) -> Entity& { return w.create<ShakeView>(0, 0); }, {{"shake_amount", 2}}},
        {"unlock square",
         [](runtime::World& w) -> Entity& {
             auto& s = w.create<UnlockmodeEffect>(0, 0);
             s.set_speed(3);
             s.set_direction(90);
             s.color = Color{90, 144, 0};
             return s;
         },
         {{"color", {90, 144, 0}}, {"speed", 3}, {"direction", 90}, {"alpha", 3}, {"grv", 0.1}, {"size", 32}}},
        {"rising text",
         [](runtime::World& w) -> Entity& { return w.create<FlyingtextEffect>(0, 0); },
         {{"txt", "no text"}, {"vspeed", -2}, {"fade_speed", 0.02}, {"alpha", 2}}},
        {"sliding notice",
         [](runtime::World& w) -> Entity& { return w.create<IncomingText>(0, 0); },
         {{"txt", ""}, {"alpha", 1}}},
    };
    for (const Case& c : cases) {
        make_world();
        nlohmann::json out = nlohmann::json::object();
        c.create(w()).dump_fields(out);
        // Compares whole objects, so a field that is missing and a field too many both fail.
        EXPECT_EQ(out, c.expected) << c.name << ": " << out.dump();
    }
}

}  // namespace
}  // namespace gyrelle::testing
