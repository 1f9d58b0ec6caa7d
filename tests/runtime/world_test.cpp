#include "runtime/world.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace runtime;

namespace {

std::vector<std::string> g_log;

struct Probe : Entity {
    GYRELLE_KIND("probe")
    void on_create() override {
        g_log.push_back("create");
        alarm[0] = 1;
    }
    void on_alarm(int n) override { g_log.push_back("alarm" + std::to_string(n)); }
    void on_step() override { g_log.push_back("step"); }
    void on_end_step() override { g_log.push_back("end_step x=" + std::to_string(x.to_int())); }
    void on_draw() override { g_log.push_back("draw"); }
    void on_draw_end() override { g_log.push_back("draw_end"); }
    void on_destroy() override { g_log.push_back("destroy"); }
};

struct Base : Entity {
    GYRELLE_KIND("base")
};
struct Derived final : Base {
    GYRELLE_KIND("derived")
};
struct Other final : Entity {
    GYRELLE_KIND("other")
};

struct Crate final : Entity {
    GYRELLE_KIND("crate")
    Crate() { sprite_index = "box"; }
    int hits = 0, releases = 0;
    void on_create() override {
        on_collision<Crate>([this](Crate&) { ++hits; });
    }
    void on_released() override { ++releases; }
};

struct Repeater final : Entity {
    GYRELLE_KIND("repeater")
    std::vector<long> fired, other;
    void on_alarm(int n) override {
        if (n != 0) return other.push_back(world().frame());
        fired.push_back(world().frame());
        if (fired.size() < 3) alarm[0] = 2;
        EXPECT_EQ(alarm[0], fired.size() < 3 ? 2 : -1);
    }
};

AssetManifest box_assets() {
    AssetManifest m;
    SpriteInfo s;
    s.name = "box";
    s.width = s.height = 20;
    s.origin = {10, 10};
    s.frames = {"box.svg"};
    m.add_sprite(s);
    return m;
}

WorldConfig config(std::vector<SceneDef> scenes = {}, const AssetManifest* assets = nullptr) {
    WorldConfig c;
    c.scenes = std::move(scenes);
    c.assets = assets;
    c.data_dir = ::testing::TempDir() + "/gyrelle-world-" + std::to_string(::getpid());
    c.seed = 7;
    return c;
}

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override { g_log.clear(); }
};

}  // namespace

TEST_F(WorldTest, FrameRunsItsPhasesInOrder) {
    World w(config());
    w.tick();
    auto& p = w.create<Probe>(10, 0);
    p.set_hspeed(5);
    w.tick();
    // A timer set to 1 in create fires before the first step; end step sees
    // the automatic motion; draw end follows draw.
    EXPECT_EQ(g_log, (std::vector<std::string>{"create", "alarm0", "step", "end_step x=15", "draw", "draw_end"}));
}

TEST_F(WorldTest, TimersCountDownAndRestartOnlyWhenSetAnew) {
    World w(config());
    w.tick();
    auto& r = w.create<Repeater>(0, 0);
    r.alarm[0] = 3;
    r.alarm[5] = 2;  // not handled, still counts down
    for (int i = 0; i < 10; ++i) w.tick();
    EXPECT_EQ(r.fired, (std::vector<long>{4, 6, 8}));
    EXPECT_EQ(r.other, (std::vector<long>{3}));
    EXPECT_EQ(r.alarm[0], -1);
    EXPECT_EQ(r.alarm[5], -1);
}

TEST_F(WorldTest, RemovalRunsDestroyAtOnceAndHandlesGoStale) {
    World w(config());
    w.tick();
    auto& p = w.create<Probe>(0, 0);
    const EntityId id = p.id();
    p.instance_destroy();
    EXPECT_EQ(g_log.back(), "destroy");
    EXPECT_EQ(w.get(id), nullptr);
    EXPECT_EQ(w.count<Probe>(), 0);
    w.tick();
    auto& again = w.create<Probe>(0, 0);  // may reuse the slot, never the handle
    EXPECT_EQ(again.id().index, id.index);
    EXPECT_EQ(w.get(id), nullptr);
    EXPECT_EQ(w.get(again.id()), &again);
}

TEST_F(WorldTest, KindsBuiltOnABaseCountAsTheBase) {
    World w(config());
    w.tick();
    w.create<Base>(0, 0);
    auto& d = w.create<Derived>(0, 0);
    w.create<Other>(0, 0);
    EXPECT_EQ(w.count<Base>(), 2);
    EXPECT_EQ(w.count<Derived>(), 1);
    EXPECT_EQ(w.first<Derived>(), &d);
    int visited = 0;
    w.each<Base>([&](Base&) { ++visited; });
    EXPECT_EQ(visited, 2);
}

TEST_F(WorldTest, SceneChangeTakesEffectAtTheEndOfTheFrame) {
    std::vector<std::string> events;
    SceneDef a{0, "a", 480, 800, {{[](World& w, Real x, Real y) { w.create<Probe>(x, y); }, 0, 0}}, {}};
    SceneDef b{1, "b", 480, 800, {{[](World& w, Real x, Real y) { w.create<Other>(x, y); }, 0, 0}}, [&](World& w) {
                   events.push_back("start step, others: " + std::to_string(w.count<Other>()));
               }};
    World w(config({a, b}));
    w.tick();
    auto& keeper = w.create<Base>(0, 0);
    keeper.persistent = true;
    w.goto_scene(1);
    EXPECT_EQ(w.scene(), 0);  // still the old scene for the rest of the frame
    g_log.clear();
    w.tick();
    EXPECT_EQ(w.scene(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"start step, others: 1"}));
    EXPECT_EQ(w.count<Probe>(), 0);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "destroy"), 0);  // no destroy when a scene ends
    EXPECT_EQ(w.count<Base>(), 1);                                    // the persistent one lives on
    // Asking for the current scene restarts it.
    w.goto_scene(1);
    w.tick();
    EXPECT_EQ(w.count<Other>(), 1);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(WorldTest, DeactivatedEntitiesGetNoEventsAndAreNotDrawn) {
    World w(config());
    w.tick();
    auto& keeper = w.create<Base>(0, 0);
    w.create<Probe>(0, 0);
    w.deactivate_all_except(keeper);
    g_log.clear();
    w.tick();
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(w.count<Probe>(), 0);
    w.activate_all();
    w.tick();
    EXPECT_EQ(w.count<Probe>(), 1);
    EXPECT_FALSE(g_log.empty());
}

TEST_F(WorldTest, CollisionsAndPointerUseTheSpriteShape) {
    const AssetManifest assets = box_assets();
    World w(config({}, &assets));
    w.tick();
    auto& a = w.create<Crate>(100, 100);
    auto& b = w.create<Crate>(115, 100);
    auto& far = w.create<Crate>(300, 300);
    w.tick();
    EXPECT_EQ(a.hits, 1);
    EXPECT_EQ(b.hits, 1);
    EXPECT_EQ(far.hits, 0);
    EXPECT_EQ(w.collision_with<Crate>(a), &b);
    EXPECT_EQ(w.collision_with<Crate>(far), nullptr);

    w.input().queue({InputEvent::Type::pointer_down, 0, 305, 305, Key::up});
    w.tick();
    w.input().queue({InputEvent::Type::pointer_up, 0, 305, 305, Key::up});
    w.tick();
    EXPECT_EQ(far.releases, 1);
    EXPECT_EQ(a.releases, 0);
}

// The world remembers each entity's shapes between queries; whatever an
// entity changes, the next query sees it, and changing it back undoes it.
TEST_F(WorldTest, CollisionsFollowEveryChangeOfSpriteMaskScaleAndPlace) {
    AssetManifest assets = box_assets();
    SpriteInfo wide = *assets.sprite("box");
    wide.name = "wide";
    wide.width = 60;
    wide.origin = {30, 10};
    assets.add_sprite(wide);
    World w(config({}, &assets));
    w.tick();
    auto& a = w.create<Crate>(100, 100);      // covers x 90..110
    auto& other = w.create<Crate>(135, 100);  // covers x 125..145
    struct Case {
        const char* what;
        std::function<void()> change, undo;
    } cases[] = {
        {"moved", [&] { a.x = 120; }, [&] { a.x = 100; }},
        {"the other moved", [&] { other.x = 115; }, [&] { other.x = 135; }},
        {"sprite", [&] { a.sprite_index = "wide"; }, [&] { a.sprite_index = "box"; }},
        {"mask", [&] { a.mask_index = "wide"; }, [&] { a.mask_index.clear(); }},
        {"scale", [&] { a.image_xscale = 3; }, [&] { a.image_xscale = 1; }},
        {"mirrored scale", [&] { a.image_xscale = -3; }, [&] { a.image_xscale = 1; }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(w.collision_with<Crate>(a), nullptr) << c.what;
        c.change();
        EXPECT_EQ(w.collision_with<Crate>(a), &other) << c.what;
        EXPECT_TRUE(w.overlaps(other, a)) << c.what;
        c.undo();
        EXPECT_EQ(w.collision_with<Crate>(a), nullptr) << c.what << ", undone";
        EXPECT_FALSE(w.overlaps(other, a)) << c.what << ", undone";
    }

    // A new entity in the slot of a removed one has its own shape at once.
    const std::uint32_t slot = a.id().index;
    a.instance_destroy();
    w.tick();
    auto& successor = w.create<Crate>(100, 100);
    successor.sprite_index = "wide";
    ASSERT_EQ(successor.id().index, slot);
    EXPECT_EQ(w.collision_with<Crate>(successor), &other);
    EXPECT_TRUE(w.point_over(successor, 75, 100));
}

struct Painter final : Entity {
    GYRELLE_KIND("painter")
    int drawn = 0, drawn_end = 0, snapshot = 0;
    void on_draw() override {
        ++drawn;
        auto& d = world().draw();
        d.rectangle(0, 0, 10, 10);
        d.circle(5, 5, 3);
        d.sprite("box", 0, 5, 5);
        d.text("font", 5, 5, "hi");
        if (!snapshot) snapshot = d.snapshot_take({0, 0, 10, 10});
    }
    void on_draw_end() override { ++drawn_end; }
};

// With recording off the draw events still run (the game acts in them) and
// snapshots are still made and listed; only the drawing commands are left out.
TEST_F(WorldTest, DrawingUnrecordedStillRunsTheDrawEvents) {
    for (const bool recording : {true, false}) {
        World w(config());
        w.draw().set_recording(recording);
        auto& p = w.create<Painter>(0, 0);
        w.tick();
        w.tick();
        EXPECT_EQ(p.drawn, 2) << recording;
        EXPECT_EQ(p.drawn_end, 2) << recording;
        EXPECT_TRUE(w.draw().snapshot_exists(p.snapshot)) << recording;
        const auto& commands = w.draw_list().commands;
        EXPECT_EQ(commands.size(), recording ? 4u : 0u);
    }
}

// The game's state lives in its world: made on first use, the same one from
// then on, and never another world's.
TEST(WorldGameState, EachWorldHoldsItsOwn) {
    struct Score {
        int points = 0;
    };
    struct Tally {
        int count = 0;
    };
    World a(config()), b(config());
    Score& held = a.game_state<Score>();
    held.points = 7;
    EXPECT_EQ(&a.game_state<Score>(), &held);
    EXPECT_EQ(b.game_state<Score>().points, 0);
    EXPECT_EQ(a.game_state<Score>().points, 7);
    // A world plays one game: state of another kind is a mistake, not a second slot.
    EXPECT_THROW((void)a.game_state<Tally>(), std::logic_error);
}

// A press and a release that fall in one frame: pressed, held and released
// in that frame, and nothing in the next, for the pointer, a key and a region.
TEST(Input, ATapInsideOneFrameCountsAsHeldForThatFrame) {
    using Type = InputEvent::Type;
    struct Case {
        const char* what;
        std::vector<InputEvent> events;
        bool pointer;  // read the pointer, else the Up key
    } cases[] = {
        {"pointer", {{Type::pointer_down, 0, 100, 100, Key::up}, {Type::pointer_up, 0, 100, 100, Key::up}}, true},
        {"key", {{Type::key_down, 0, 0, 0, Key::up}, {Type::key_up, 0, 0, 0, Key::up}}, false},
        {"region", {{Type::pointer_down, 1, 100, 600, Key::up}, {Type::pointer_up, 1, 100, 600, Key::up}}, false},
    };
    for (const Case& c : cases) {
        Input in;
        in.add_key_region({0, 400, 480, 640}, Key::up);
        for (const InputEvent& e : c.events) in.queue(e);
        in.begin_frame();
        const auto state = [&] { return c.pointer ? in.pointer() : in.key(Key::up); };
        EXPECT_TRUE(state().pressed) << c.what;
        EXPECT_TRUE(state().held) << c.what;
        EXPECT_TRUE(state().released) << c.what;
        in.begin_frame();
        EXPECT_FALSE(state().pressed || state().held || state().released) << c.what;
    }
    // A finger lifted and put down again in one frame is simply held.
    Input in;
    in.queue({Type::pointer_down, 0, 100, 600, Key::up});
    in.begin_frame();
    in.queue({Type::pointer_up, 0, 100, 600, Key::up});
    in.queue({Type::pointer_down, 0, 100, 600, Key::up});
    in.begin_frame();
    EXPECT_TRUE(in.pointer().held);
    in.begin_frame();
    EXPECT_TRUE(in.pointer().held);
    EXPECT_FALSE(in.pointer().pressed || in.pointer().released);
}

TEST(Input, KeyRegionsActAsHeldKeys) {
    Input in;
    in.add_key_region({0, 0, 480, 400}, Key::space);
    in.add_key_region({0, 400, 480, 640}, Key::up);
    in.queue({InputEvent::Type::pointer_down, 0, 100, 600, Key::up});
    in.begin_frame();
    EXPECT_TRUE(in.key(Key::up).pressed);
    EXPECT_TRUE(in.key(Key::up).held);
    EXPECT_FALSE(in.key(Key::space).held);
    // A second finger in the top half holds Space while the first stays down.
    in.queue({InputEvent::Type::pointer_down, 1, 100, 100, Key::up});
    in.begin_frame();
    EXPECT_TRUE(in.key(Key::space).pressed);
    EXPECT_FALSE(in.key(Key::up).pressed);
    EXPECT_TRUE(in.key(Key::up).held);
    in.queue({InputEvent::Type::pointer_up, 0, 100, 600, Key::up});
    in.begin_frame();
    EXPECT_TRUE(in.key(Key::up).released);
    EXPECT_FALSE(in.key(Key::up).held);
    EXPECT_TRUE(in.key(Key::space).held);
    // Losing focus lets go of everything.
    in.release_all();
    in.begin_frame();
    EXPECT_FALSE(in.key(Key::space).held);
    EXPECT_FALSE(in.pointer().held);
}
