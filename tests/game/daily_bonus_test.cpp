/*
 * Checks the daily gift button of the menu: when it is ready, what a claim pays and saves, and how
 * it pulses meanwhile. The menu helper puts a last claim date on file, enters the menu and hands
 * back the button, whose state follows from that date and the fixture's clock. Later steps move
 * the clock by running frames, and the file is read back to confirm a claim.
 */
#include "screens/daily_bonus.h"

#include <optional>
#include <set>
#include <string>

#include "core/identifiers.h"
#include "fx/effects.h"
#include "game_fixture.h"
#include "runtime/ini_file.h"

namespace gyrelle::testing {
namespace {

// Date-times count days, so 1 is a day and subtracting kMinute goes back one minute, 1/1440 of a
// day.
constexpr double kStart = 46378.5;  // the fixture's fixed date-time
constexpr double kMinute = 1.0 / (24 * 60);
constexpr double kSecond = kMinute / 60;

class DailyBonusTest : public GameTest {
protected:
    // The menu, its last claim on file (none when empty), `settle` frames in.
    DailygiftButton& menu(std::optional<double> last_claim = std::nullopt, int settle = 0) {
        auto& w = start();
        w.start();
        drop_curtain();
        if (last_claim) {
            runtime::IniFile file(w.storage(), kDailyFile);
            file.write_real("daily", "last_date", *last_claim);
        }
        // The claim date must be on file before the menu is entered, because the new button takes
        // its state from it.
        w.goto_scene(kRoMenu);
        run(1 + settle);
        return *w.first<DailygiftButton>();
    }
    void tap(const runtime::Entity& e) {
        // Reads the position once, so that press and release land on the same point even if the
        // entity moves in between.
        const double x = e.x.value(), y = e.y.value();
        press(x, y);
        world().tick();
        release(x, y);
        world().tick();
    }
    // Gives -1 when no claim date has been written.
    double last_date_on_file() {
        runtime::IniFile file(world().storage(), kDailyFile);
        return file.read_real("daily", "last_date", -1);
    }
};

TEST_F(DailyBonusTest, ReadyOnceADayHasPassedSinceTheLastClaim) {
    // The limit is inclusive: exactly one day is enough, one minute less is not.
    struct Case {
        const char* name;
        std::optional<double> last_claim;
        bool ready;
    } cases[] = {{"no file", std::nullopt, true},
                 {"a day and a minute ago", kStart - 1 - kMinute, true},
                 {"exactly a day ago", kStart - 1, true},
                 {"23 h 59 min ago", kStart - 1 + kMinute, false},
                 {"an hour ago", kStart - 60 * kMinute, false}};
    for (const Case& c : cases) {
        DailygiftButton& gift = menu(c.last_claim);
        EXPECT_EQ(gift.availabe, c.ready ? 1 : 0) << c.name;
        EXPECT_EQ(gift.image_index, c.ready ? 1 : 0) << c.name;
        EXPECT_EQ(gift.depth, -102);
        if (!c.last_claim) {
            // Without a file the button acts as if the last claim were exactly one day old, which
            // makes it ready.
            EXPECT_EQ(gift.last_date, gift.current_date - 1);
        }
    }
}

TEST_F(DailyBonusTest, TurnsReadyByItselfWhileTheMenuStaysOpen) {
    // This claim is three seconds short of a day old, so 180 further frames bring the button to
    // the limit.
    DailygiftButton& gift = menu(kStart - 1 + 3 * kSecond);
    EXPECT_EQ(gift.availabe, 0);
    run(3 * 60);
    EXPECT_EQ(gift.availabe, 1);
    EXPECT_EQ(gift.image_index, 1);
}

TEST_F(DailyBonusTest, AClaimPaysTenGemsOnceAndThenShowsTheNotice) {
    DailygiftButton& gift = menu(std::nullopt, 100);
    auto& w = world();
    global().coins = 5;
    w.audio().take_started();
    tap(gift);
    EXPECT_EQ(global().coins, 15);
    // Compares the whole map, so a claim that saved anything besides the coins would fail.
    EXPECT_EQ(w.storage().load_map(kProgressFile), (runtime::NumberMap{{"coins", 15}}));
    EXPECT_EQ(last_date_on_file(), gift.last_date.value());
    EXPECT_EQ(gift.availabe, 0);
    EXPECT_EQ(gift.image_index, 0);
    ASSERT_EQ(w.count<FlyingtextEffect>(), 1);
    const FlyingtextEffect& text = *w.first<FlyingtextEffect>();
    EXPECT_EQ(text.txt, "+10");
    EXPECT_NEAR(text.x.value(), gift.x.value(), 0.5);
    const auto started = w.audio().take_started();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].sound, "snd_click");
    EXPECT_EQ(w.count<IncomingText>(), 0);

    tap(gift);  // spent: a notice, silently, and no gems
    EXPECT_EQ(global().coins, 15);
    EXPECT_TRUE(w.audio().take_started().empty());
    ASSERT_EQ(w.count<IncomingText>(), 1);
    EXPECT_EQ(w.first<IncomingText>()->txt, "Daily bonus is not available yet..");
    EXPECT_NEAR(w.first<IncomingText>()->y.value(), gift.y.value() + 58, 0.01);
    tap(gift);  // one notice at a time
    EXPECT_EQ(w.count<IncomingText>(), 1);

    // Claimed, it stays spent in a later visit too.
    w.goto_scene(kRoMenu);
    run(1);
    // Fetched anew, because entering the menu again builds another button and the old reference
    // must not be used.
    EXPECT_EQ(w.first<DailygiftButton>()->availabe, 0);
}

TEST_F(DailyBonusTest, PulsesOnlyWhileReady) {
    for (bool ready : {true, false}) {
        // A claim dated kStart has only just been made, so that button stays spent for the whole
        // run.
        menu(ready ? std::nullopt : std::optional<double>(kStart));
        std::set<long> pulse_frames;
        for (long f = 1; f <= 60 + 2 * 180; ++f) {
            run(1);
            world().each<PlaneExplosionCirlce>([&](PlaneExplosionCirlce& p) {
                // Picks out a pulse in its first frame alone. It has the gift's depth, -102 + 10,
                // and one step has taken its size from 16 to 16 + 22 * 0.1 = 18.2; a frame later
                // it is larger and no longer matches.
                if (p.depth == -92 && p.size == 16 + (38 - 16) * 0.1) pulse_frames.insert(f);
            });
        }
        EXPECT_EQ(pulse_frames, ready ? (std::set<long>{60, 240, 420}) : std::set<long>{}) << ready;
        EXPECT_GT(world().first<DailygiftButton>()->alarm[4], 0);  // the clock keeps running
    }
}

TEST_F(DailyBonusTest, AGiftCoinFadesOnceClearOfTheButton) {
    DailygiftButton& gift = menu(std::nullopt, 200);
    auto& w = world();
    auto& coin = w.create<DailyeffectCoin>(gift.x, gift.y);
    // The id outlives the coin, while the reference is dead once the coin has been removed.
    const auto id = coin.id();
    EXPECT_EQ(coin.speed(), 2);
    // At 2 pixels a frame the coin is about 20 pixels out after these frames, not yet clear of the
    // button.
    run(10);
    EXPECT_EQ(coin.image_alpha, 1);  // still over the button
    run(60);
    EXPECT_EQ(w.get(id), nullptr);
}

}  // namespace
}  // namespace gyrelle::testing
