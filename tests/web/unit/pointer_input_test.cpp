// The page's pointer, key and visibility events as the game's input events.

#include "backends/web/pointer_input.h"

#include <gtest/gtest.h>

namespace runtime::web {
namespace {

using Type = InputEvent::Type;
using runtime::OutputLayout;

// A 960 x 1600 canvas shows the 480 x 800 play area at twice its size.
PointerInput doubled() {
    PointerInput in;
    in.set_space({0, 0, 480, 800}, {0, 0, 480, 800}, OutputLayout::fitted(960, 1600, 480, 800));
    return in;
}

TEST(KeyForDom, MapsTheGamesKeysOnly) {
    const struct {
        const char* key;
        const char* code;
        std::optional<Key> expected;
    } cases[] = {
        {"ArrowUp", "ArrowUp", Key::up},       {" ", "Space", Key::space},
        {"Unidentified", "Space", Key::space}, {"Enter", "Enter", Key::enter},
        {"Enter", "NumpadEnter", Key::enter},  {"Escape", "Escape", Key::back},
        {"Backspace", "Backspace", Key::back}, {"GoBack", "", Key::back},
        {"a", "KeyA", std::nullopt},           {"ArrowDown", "ArrowDown", std::nullopt},
        {"F11", "F11", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(key_for_dom(c.key, c.code), c.expected) << c.key << " / " << c.code;
}

TEST(PointerInput, MapsCanvasPixelsThroughTheLetterbox) {
    PointerInput in;
    // Wider than the play area: bars of 100 canvas pixels left and right.
    in.set_space({0, 0, 480, 800}, {0, 0, 480, 800}, OutputLayout::fitted(1160, 1600, 480, 800));
    const Vec2 centre = in.to_scene(580, 800), corner = in.to_scene(100, 0);
    EXPECT_DOUBLE_EQ(centre.x, 240);
    EXPECT_DOUBLE_EQ(centre.y, 400);
    EXPECT_DOUBLE_EQ(corner.x, 0);
    EXPECT_DOUBLE_EQ(corner.y, 0);
}

TEST(PointerInput, TheMouseIsDeviceZeroAndOnlyItsMainButtonCounts) {
    PointerInput in = doubled();
    EXPECT_TRUE(in.pointer_down(1, PointerKind::mouse, 2, 10, 10).events.empty());  // right button
    const auto down = in.pointer_down(1, PointerKind::mouse, 0, 480, 626);
    ASSERT_EQ(down.events.size(), 1u);
    EXPECT_EQ(down.events[0].type, Type::pointer_down);
    EXPECT_EQ(down.events[0].device, 0);
    EXPECT_DOUBLE_EQ(down.events[0].x, 240);
    EXPECT_DOUBLE_EQ(down.events[0].y, 313);
    EXPECT_TRUE(in.pointer_down(1, PointerKind::mouse, 0, 480, 626).events.empty());  // already down
    EXPECT_EQ(in.pointer_up(1, PointerKind::mouse, 480, 626).events.size(), 1u);
    EXPECT_TRUE(in.pointer_up(1, PointerKind::mouse, 480, 626).events.empty());  // already up
    EXPECT_EQ(in.pointer_move(1, PointerKind::mouse, 2, 2).events.at(0).type, Type::pointer_move);
}

TEST(PointerInput, FingersTakeTheLowestFreeDevice) {
    PointerInput in = doubled();
    for (long id = 10; id < 15; ++id)
        EXPECT_EQ(in.pointer_down(id, PointerKind::touch, 0, 0, 0).events.at(0).device, id - 10);
    EXPECT_TRUE(in.pointer_down(15, PointerKind::touch, 0, 0, 0).events.empty());  // a sixth finger
    EXPECT_EQ(in.pointer_up(11, PointerKind::touch, 0, 0).events.at(0).device, 1);
    EXPECT_EQ(in.pointer_down(16, PointerKind::touch, 0, 0, 0).events.at(0).device, 1);
    EXPECT_EQ(in.pointer_move(13, PointerKind::touch, 40, 60).events.at(0).device, 3);
    EXPECT_TRUE(in.pointer_move(99, PointerKind::touch, 40, 60).events.empty());  // never went down
    EXPECT_TRUE(in.pointer_up(99, PointerKind::touch, 0, 0).events.empty());
}

TEST(PointerInput, KeysIgnoreRepeatsAndUnmatchedReleases) {
    PointerInput in = doubled();
    EXPECT_TRUE(in.key(false, " ", "Space", false).events.empty());
    EXPECT_EQ(in.key(true, " ", "Space", false).events.at(0).type, Type::key_down);
    EXPECT_TRUE(in.key(true, " ", "Space", true).events.empty());
    const auto up = in.key(false, " ", "Space", false);
    ASSERT_EQ(up.events.size(), 1u);
    EXPECT_EQ(up.events[0].type, Type::key_up);
    EXPECT_EQ(up.events[0].key, Key::space);
    EXPECT_TRUE(in.key(true, "q", "KeyQ", false).events.empty());
}

TEST(PointerInput, HidingPausesTheAppOnceAndLetsGoOfEverything) {
    PointerInput in = doubled();
    in.pointer_down(1, PointerKind::mouse, 0, 100, 200);
    in.pointer_down(7, PointerKind::touch, 0, 300, 300);
    in.key(true, "ArrowUp", "ArrowUp", false);

    const auto t = in.hidden();
    EXPECT_TRUE(t.release_all);
    ASSERT_EQ(t.events.size(), 4u);
    EXPECT_EQ(t.events[0].type, Type::background);
    EXPECT_EQ(t.events[1].type, Type::pointer_up);
    EXPECT_DOUBLE_EQ(t.events[1].x, 50);  // where the mouse last was
    EXPECT_EQ(t.events[2].device, 1);
    EXPECT_EQ(t.events[3].type, Type::key_up);

    EXPECT_TRUE(in.hidden().events.empty());
    in.shown();
    EXPECT_EQ(in.hidden().events.size(), 1u);  // nothing held any more
}

TEST(PointerInput, LosingFocusReleasesWithoutPausing) {
    PointerInput in = doubled();
    in.key(true, "Enter", "Enter", false);
    const auto t = in.blurred();
    EXPECT_TRUE(t.release_all);
    ASSERT_EQ(t.events.size(), 1u);
    EXPECT_EQ(t.events[0].type, Type::key_up);
    EXPECT_TRUE(in.key(false, "Enter", "Enter", false).events.empty());
}

}  // namespace
}  // namespace runtime::web
