/*
 * Drives the menu's wheel of three mode slots with simulated taps and counted frames, and checks
 * how it turns, sells modes, pulses its arrows and shields its slots from the play button. A test
 * enters the menu with a set number of gems, taps an arrow to turn the wheel, then taps a slot
 * that is at the top or still on its way there. Gems, locks and the chosen mode live in global(),
 * so results are read there, in the saved progress file and in the recorded service calls.
 */
#include "screens/mode_wheel.h"

#include <algorithm>
#include <set>
#include <string>
#include <tuple>

#include "core/identifiers.h"
#include "core/release_config.h"
#include "fx/effects.h"
#include "game_fixture.h"
#include "screens/daily_bonus.h"
#include "screens/menu.h"
#include "screens/play_button.h"
#include "ui/buttons.h"
#include "ui/room_transition.h"

namespace gyrelle::testing {
namespace {

using runtime::Color;

constexpr double kRightArrowX = 364, kLeftArrowX = 116, kArrowY = 704;

class ModeWheelTest : public GameTest {
protected:
    // The menu, settled after its opening swing.
    runtime::World& menu(double coins = 0) {
        // The gems are set after the scene is entered, so the amount given here stands whatever
        // the start-up put there.
        auto& w = in_scene(kRoMenu);
        global().coins = coins;
        run(100);
        return w;
    }
    // A tap takes two frames, one that sees the press and one that sees the release, so whatever
    // moves has moved on by the time it returns.
    void tap(double x, double y) {
        press(x, y);
        world().tick();
        release(x, y);
        world().tick();
    }
    // Looks a slot up by its mode and not by its place, so it finds the same slot however far the
    // wheel has turned. The world must hold a slot for that mode.
    ModeButton& slot_of(int mode) {
        ModeButton* found = nullptr;
        world().each<ModeButton>([&](ModeButton& s) {
            if (s.my_mode == mode) found = &s;
        });
        return *found;
    }
    // The world owns the arrows, so the pointers are good only while that world and its menu last;
    // the tests collect them afresh at each use.
    std::vector<ModeChanger*> arrows() {
        std::vector<ModeChanger*> out;
        world().each<ModeChanger>([&](ModeChanger& a) { out.push_back(&a); });
        return out;
    }
    // The cast is to a reference, so a world running on other services throws std::bad_cast here.
    runtime::RecordingGameServices& services() {
        return dynamic_cast<runtime::RecordingGameServices&>(world().services());
    }
};

TEST_F(ModeWheelTest, BuyingAModeForFiftyGems) {
    // Both cases pay with exactly 50 gems. They differ in the arrow used and in whether the
    // services are available, and only the achievement post may depend on the latter.
    struct Case {
        int mode;
        double arrow_x;  // the arrow that brings the mode to the top
        bool services_available;
        const char* lock_key;
        const char* achievement;
    } cases[] = {{kModeBird, kRightArrowX, true, "mode_locked_bird", "ACH_UNLOCK_BIRD"},
                 {kModeZigzag, kLeftArrowX, false, "mode_locked_zigzag", "ACH_UNLOCK_ZIGZAG"}};
    for (const Case& c : cases) {
        // Removes what the previous case saved; its lock key would otherwise still be in the file
        // and break the comparison of the whole map below.
        std::filesystem::remove_all(data_dir());
        auto& w = menu(50);
        services().set_available(c.services_available);
        tap(c.arrow_x, kArrowY);
        run(40);
        ModeButton& slot = slot_of(c.mode);
        // The two asserts make sure that the slot has come within the purchase window, on either
        // side of the wheel's centre line, before it is tapped.
        ASSERT_GT(slot.x, global().orbitx - kPurchaseWindow);
        ASSERT_LT(slot.x, global().orbitx + kPurchaseWindow);
        EXPECT_EQ(global().mode, kModePlane);  // a locked slot on top chooses nothing
        tap(slot.x.value(), slot.y.value());

        EXPECT_EQ(global().mode_locked[static_cast<std::size_t>(c.mode)], 0);
        EXPECT_EQ(global().coins, 0);
        EXPECT_EQ(w.storage().load_map(kProgressFile), (runtime::NumberMap{{"coins", 0}, {c.lock_key, 0}}));
        EXPECT_EQ(w.count<ShakeView>(), 1);
        EXPECT_EQ(w.count<UnlockmodeEffect>(), 10);
        w.each<UnlockmodeEffect>(
            [&](UnlockmodeEffect& e) { EXPECT_EQ(e.color, global().color[static_cast<std::size_t>(c.mode)]); });
        const std::string post = "achievement_post " + release_config().service_id(c.achievement) + " 100";
        const auto& calls = services().calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), post), c.services_available ? 1 : 0) << c.achievement;
        // Unlocked and on top, the slot now chooses its mode and colour.
        EXPECT_EQ(global().mode, c.mode);
        EXPECT_EQ(global().color_ground, global().color[static_cast<std::size_t>(c.mode)]);
        EXPECT_EQ(slot.sprite_index, "spr_mode_button");
        EXPECT_EQ(w.count<IncomingText>(), 0);
    }
}

TEST_F(ModeWheelTest, TooFewGemsShowTheNoticeOnlyWhileNoneShows) {
    // 49 gems are one short of the price. In the second pass another notice is already up, and it
    // must keep its text and stay the only one.
    for (bool notice_showing : {false, true}) {
        auto& w = menu(49);
        if (notice_showing) show_incoming_text(w, 240, 100, "something else");
        tap(kLeftArrowX, kArrowY);
        run(40);
        ModeButton& zigzag = slot_of(kModeZigzag);
        tap(zigzag.x.value(), zigzag.y.value());
        EXPECT_EQ(global().coins, 49);
        EXPECT_EQ(global().mode_locked[kModeZigzag], 1);
        EXPECT_FALSE(w.storage().exists(kProgressFile));
        ASSERT_EQ(w.count<IncomingText>(), 1);
        const IncomingText& notice = *w.first<IncomingText>();
        EXPECT_EQ(notice.txt, notice_showing ? "something else" : "not enough gems..");
        if (!notice_showing) {
            EXPECT_NEAR(notice.y.value(), w.first<DailygiftButton>()->y.value() + 58, 0.01);  // it still slides in
        }
    }
}

TEST_F(ModeWheelTest, ALockedSlotStillTurningIsNotForSale) {
    auto& w = menu(50);
    tap(kLeftArrowX, kArrowY);  // zigzag starts rising; the tap lands a few frames in
    ModeButton& zigzag = slot_of(kModeZigzag);
    // Guards the premise: the slot must still be left of the purchase window when it is tapped, or
    // the refusal would prove nothing about turning.
    ASSERT_LT(zigzag.x, global().orbitx - kPurchaseWindow);
    tap(zigzag.x.value(), zigzag.y.value());
    EXPECT_EQ(global().coins, 50);
    EXPECT_EQ(global().mode_locked[kModeZigzag], 1);
    EXPECT_EQ(w.count<IncomingText>(), 0);
}

TEST_F(ModeWheelTest, ArrowsTurnTheWheelAThirdOfATurnEachWay) {
    auto& w = menu();
    const auto dirs = [&] {
        // A multiset sorts the angles, so the order of the slots does not matter, and it keeps
        // duplicates, so two slots at one angle would show.
        std::multiset<double> out;
        w.each<ModeButton>([&](ModeButton& s) { out.insert(s.dir.value()); });
        return out;
    };
    EXPECT_EQ(dirs(), (std::multiset<double>{90, 210, 330}));
    tap(kRightArrowX, kArrowY);
    // Each angle gains 120, and 330 becomes 450 because dir is not wrapped into one turn; 450 is
    // the top just as 90 is.
    EXPECT_EQ(dirs(), (std::multiset<double>{210, 330, 450}));
    EXPECT_EQ(slot_of(kModeBird).dir, 450);  // the lower right rises from the right
    tap(kLeftArrowX, kArrowY);
    tap(kLeftArrowX, kArrowY);
    // Two left taps take off 240: 210, 330 and 450 become -30, 90 and 210.
    EXPECT_EQ(dirs(), (std::multiset<double>{-30, 90, 210}));
    EXPECT_EQ(slot_of(kModeZigzag).dir, 90);
    // The left arrow draws mirrored.
    for (ModeChanger* a : arrows()) EXPECT_EQ(a->mirrored(), a->x < 240) << a->x.value();
}

TEST_F(ModeWheelTest, ArrowsPulseInALockedModesColourUntilEitherIsTapped) {
    const Color bird{60, 95, 200}, zigzag{210, 113, 210};  // the modes' colours, fixed before start-up sets them
    struct Case {
        double bird_locked, zigzag_locked;
        std::set<std::tuple<int, int, int>> colours;
    } cases[] = {{0, 1, {{zigzag.r, zigzag.g, zigzag.b}}},
                 {1, 0, {{bird.r, bird.g, bird.b}}},
                 {1, 1, {{bird.r, bird.g, bird.b}, {zigzag.r, zigzag.g, zigzag.b}}}};
    for (const Case& c : cases) {
        auto& w = start();
        w.start();
        drop_curtain();
        global().coins = 50;
        // Gems and locks are in place before the menu is entered, because the arrows' alarms are
        // read as early as its first frame in the last loop below.
        global().mode_locked[kModeBird] = c.bird_locked;
        global().mode_locked[kModeZigzag] = c.zigzag_locked;
        w.goto_scene(kRoMenu);
        run(1);
        std::set<std::tuple<int, int, int>> seen;
        // A pulse can be met in more than one frame, so it is counted once by its id. The
        // generation tells a new pulse from an old one whose index it took over.
        std::set<std::pair<std::uint32_t, std::uint32_t>> pulses;  // by id
        // 660 frames take in the pulses at 120, 300, 480 and 660, four for each arrow.
        for (int f = 1; f <= 120 + 3 * 180; ++f) {
            run(1);
            w.each<PlaneExplosionCirlce>([&](PlaneExplosionCirlce& p) {
                // The arrows' pulses, just behind them (the gift button's stand further back).
                if (p.depth != -90 || !pulses.insert({p.id().index, p.id().generation}).second) return;
                seen.insert({p.color.r, p.color.g, p.color.b});
                EXPECT_TRUE(f == 120 || (f - 120) % 180 == 0) << f;
            });
        }
        EXPECT_EQ(pulses.size(), 2u * 4);  // both arrows, at 2 s and every 3 s after
        if (c.colours.size() == 1) {
            EXPECT_EQ(seen, c.colours);
        } else {
            // With both modes locked, the pulses seen may show one colour or both, so the check is
            // only that no third appears. std::includes needs sorted ranges, which the sets give.
            EXPECT_TRUE(std::includes(c.colours.begin(), c.colours.end(), seen.begin(), seen.end()));
        }
        // A purchase does not stop them; an arrow tap stops both.
        tap(kRightArrowX, kArrowY);
        for (ModeChanger* a : arrows()) EXPECT_EQ(a->alarm[4], -1);
    }
    // Nothing to buy, for want of gems or of locked modes: no pulses.
    for (double locked : {1.0, 0.0}) {
        auto& w = start();
        w.start();
        drop_curtain();
        // With both modes locked the gems are one short; with 50 gems nothing is left to unlock.
        global().coins = locked > 0 ? 49 : 50;
        global().mode_locked[kModeBird] = global().mode_locked[kModeZigzag] = locked;
        w.goto_scene(kRoMenu);
        run(1);
        for (ModeChanger* a : arrows()) EXPECT_EQ(a->alarm[4], -1);
    }
}

TEST_F(ModeWheelTest, PlayIgnoresAReleaseOverAModeSlot) {
    for (bool slot_there : {true, false}) {
        auto& w = in_bare_menu();
        w.create<OneplayerButton>(240, 760);
        if (slot_there) {
            // Stretched out so that the slot stands in the band that would start a game.
            auto& slot = w.create<ModeButton>(240, 800);
            slot.radius = 400;
            // Both angles get the same value, so the slot has no turn to make and stays put for
            // the tap.
            slot.dir = slot.actual_dir = 90;
        }
        run(1);
        tap(240, 400);
        // The pass without a slot is the control: the same tap must then start a transition, which
        // shows that the slot alone held it back.
        EXPECT_EQ(w.exists<RoomTransition>(), !slot_there);
    }
}

}  // namespace
}  // namespace gyrelle::testing
