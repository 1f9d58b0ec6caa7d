// The autoplayer drives the real game headless for a long time, across all
// modes, menus, continues, purchases, pauses and matches: nothing crashes
// (the sanitizer build adds: nothing reads freed or uninitialised memory,
// nothing overflows), memory and the entity count stay bounded, and every
// gem is accounted for, in memory and on disk.
//
// Four runs from four seeds share the work, so the sanitizer build's
// million frames (GYRELLE_SOAK_FRAMES=250000 a run, as `make test` sets it)
// take the time of a quarter on a machine of four cores or more. Without
// the variable each run plays 100 000 frames; `make soak` plays one run of a
// million.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/frame_driver.h"
#include "app/game_scenes.h"
#include "core/global_state.h"
#include "core/identifiers.h"
#include "core/scene_numbers.h"
#include "fx/effects.h"
#include "game/ctrl.h"
#include "game/pause.h"
#include "game/player.h"
#include "game/wreck.h"
#include "harness/autoplay.h"
#include "harness/state_dump.h"
#include "runtime/world.h"
#include "screens/daily_bonus.h"
#include "screens/mode_wheel.h"
#include "ui/room_transition.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer keeps the heap itself; its count of live bytes (its
// header does not ship with every compiler, the function always does).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace gyrelle;

constexpr int kMostEntities = 256;  // far more than the busiest scene holds

std::size_t live_heap_bytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

long soak_frames() {
    if (const char* v = std::getenv("GYRELLE_SOAK_FRAMES")) return std::max(1000L, std::atol(v));
    return 100000;
}

const runtime::AssetManifest& assets() {
    static const runtime::AssetManifest m = runtime::AssetManifest::load(GYRELLE_ASSETS_DIR);
    return m;
}

// What happened to the gems, seen from outside the game: pick-ups in the
// ring, bonuses claimed, continues and modes paid for.
struct Ledger {
    double start = 0, earned = 0, spent = 0;
    long pickups = 0, bonuses = 0, continues = 0, purchases = 0;
    [[nodiscard]] double balance() const { return start + earned - spent; }
};

struct Watch {
    Ledger ledger;
    long games = 0, matches = 0, pauses = 0, menus = 0, credits = 0;
    std::array<long, 3> runs_by_mode{};
    int most_entities = 0;
    std::vector<std::size_t> heap_at_menu;
    // The snapshots a backend taking each list in draw end (as the headless
    // harness does) would still hold: taken and not yet heard released.
    std::set<int> held_snapshots;
    long snapshots_taken = 0;
    std::size_t most_held_at_menu = 0;

    // Last frame's view.
    runtime::EntityId ctrl{}, gift{}, wreck{};
    double ingame_coins = 0, gift_last_date = 0;
    std::array<double, 3> locked{};
    bool paused = false, menu_ready = false;
    int scene = -1;
};

double coins_on_disk(const fs::path& dir) {
    runtime::Storage storage(dir, [](const std::string&) {});
    const auto map = storage.load_map(kProgressFile);
    const auto it = map.find("coins");
    return it == map.end() ? 0 : it->second;
}

class Soak : public ::testing::TestWithParam<int> {};

TEST_P(Soak, TheAutoplayerPlaysOnWithoutFaultsGrowthOrLostGems) {
    const long frames = soak_frames();
    const int seed = GetParam();
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("gyrelle-soak-" + std::to_string(seed) + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);

    runtime::WorldConfig c;
    c.assets = &assets();
    c.scenes = game_scenes();
    c.data_dir = dir;
    c.seed = static_cast<std::uint64_t>(seed);
    c.now = 46378.5;
    std::vector<std::string> log;
    c.log = [&](const std::string& line) { log.push_back(line); };
    runtime::World w(std::move(c));
    app::Autoplayer player(w, static_cast<std::uint64_t>(seed));
    app::FrameDriver driver(w);
    driver.set_autoplayer(&player);

    Watch s;
    w.after_draw_end = [&s](runtime::World& world) {
        const runtime::DrawList& list = world.draw_list();
        for (int id : list.released_snapshots) s.held_snapshots.erase(id);
        for (const runtime::DrawCommand& command : list.commands)
            if (const auto* take = std::get_if<runtime::TakeSnapshot>(&command)) {
                s.held_snapshots.insert(take->id);
                ++s.snapshots_taken;
            }
    };
    auto fail_at = [&](const std::string& what) {
        ADD_FAILURE() << "frame " << w.frame() << ": " << what << "\nthe state: " << app::dump_state(w, {}).dump();
        return ::testing::Test::HasFailure();
    };

    // Runs until `frames`, then on to the next game start, whose save point
    // puts the balance on disk.
    bool saved_after_end = false;
    while (!saved_after_end && w.frame() < frames + 60 * 60 * 10) {
        driver.tick();
        ASSERT_FALSE(w.exit_requested()) << "frame " << w.frame();
        const GlobalState& g = global(w);

        const int count = static_cast<int>(w.entities().size());
        s.most_entities = std::max(s.most_entities, count);
        if (count > kMostEntities && fail_at("the scene holds " + std::to_string(count) + " entities")) break;

        // A new game: its controller counted it and saved the balance.
        const Ctrl* ctrl = w.first<Ctrl>();
        const bool new_game = ctrl && ctrl->id() != s.ctrl;
        // A wreck that turned into a flyer within the same game is the continue being paid for.
        if (!s.wreck.is_null() && !w.get(s.wreck) && !new_game && w.exists<Player>()) {
            s.ledger.spent += kContinuePrice;
            ++s.ledger.continues;
        }
        const PlayerDead* wreck = w.first<PlayerDead>();
        s.wreck = wreck ? wreck->id() : runtime::EntityId{};
        if (new_game) {
            s.ctrl = ctrl->id();
            s.ingame_coins = 0;
            ++s.games;
            if (g.twoplayers.truthy())
                ++s.matches;
            else
                ++s.runs_by_mode[static_cast<std::size_t>(g.mode_index())];
            if (coins_on_disk(dir) != g.coins.value() && fail_at("the game saved a balance other than its own")) break;
            if (w.frame() >= frames) saved_after_end = true;
        }
        if (w.scene() == kRoGame && g.ingame_coins.value() > s.ingame_coins) {
            const double picked = g.ingame_coins.value() - s.ingame_coins;
            s.ledger.earned += picked;
            s.ledger.pickups += static_cast<long>(picked);
            s.ingame_coins = g.ingame_coins.value();
        }
        if (const DailygiftButton* gift = w.first<DailygiftButton>()) {
            if (gift->id() == s.gift && gift->last_date.value() > s.gift_last_date) {
                s.ledger.earned += kDailyBonusGems;
                ++s.ledger.bonuses;
            }
            s.gift = gift->id();
            s.gift_last_date = gift->last_date.value();
        }
        for (int m = 0; m < 3; ++m) {
            const double now = g.mode_locked[static_cast<std::size_t>(m)].value();
            if (w.frame() > 1 && s.locked[static_cast<std::size_t>(m)] > 0.5 && now < 0.5) {
                s.ledger.spent += kModePrice;
                ++s.ledger.purchases;
            }
            s.locked[static_cast<std::size_t>(m)] = now;
        }
        if (const PauseButton* p = w.first<PauseButton>()) {
            if (p->pause && !s.paused) ++s.pauses;
            s.paused = p->pause;
        }
        if (w.frame() == 2) s.ledger.start = g.coins.value();
        if (w.frame() > 2 && g.coins.value() != s.ledger.balance() &&
            fail_at("the balance is " + std::to_string(g.coins.value()) + " but the gems seen come to " +
                    std::to_string(s.ledger.balance())))
            break;

        const bool menu_ready = w.scene() == kRoMenu && !w.exists<RoomTransition>();
        if (menu_ready && !s.menu_ready) {
            ++s.menus;
            s.heap_at_menu.push_back(live_heap_bytes());
            s.most_held_at_menu = std::max(s.most_held_at_menu, s.held_snapshots.size());
        }
        s.menu_ready = menu_ready;
        if (w.scene() == kRoCredits && s.scene != kRoCredits) ++s.credits;
        s.scene = w.scene();
    }

    const Ledger& l = s.ledger;
    std::printf(
        "soak: %ld frames, %ld games (bird %ld, plane %ld, zigzag %ld, matches %ld), %ld pauses, "
        "%ld credits visits; gems: %ld picked up, %ld bonuses, %ld continues, %ld modes bought, balance %.0f; "
        "at most %d entities\n",
        w.frame(), s.games, s.runs_by_mode[0], s.runs_by_mode[1], s.runs_by_mode[2], s.matches, s.pauses, s.credits,
        l.pickups, l.bonuses, l.continues, l.purchases, l.balance(), s.most_entities);

    EXPECT_TRUE(saved_after_end) << "no game started after the last frame, so nothing was saved";
    EXPECT_EQ(coins_on_disk(dir), l.balance()) << "the balance on disk lost or gained gems";
    for (const std::string& line : log) ADD_FAILURE() << "logged: " << line;

    // It played everything it should.
    EXPECT_GT(l.pickups, 0);
    EXPECT_GT(l.bonuses, 0);
    EXPECT_GT(l.continues, 0);
    EXPECT_GT(l.purchases, 0);
    EXPECT_GT(s.matches, 0);
    EXPECT_GT(s.pauses, 0);
    for (int m = 0; m < 3; ++m) EXPECT_GT(s.runs_by_mode[static_cast<std::size_t>(m)], 0) << "mode " << m;

    // Memory at the menu, a like moment each time: what the first half
    // reached, the second may not outgrow.
    const auto& heap = s.heap_at_menu;
    ASSERT_GE(heap.size(), 4u);
    const std::size_t half = heap.size() / 2;
    const std::size_t first = *std::max_element(heap.begin() + 1, heap.begin() + static_cast<long>(half));
    const std::size_t second = *std::max_element(heap.begin() + static_cast<long>(half), heap.end());
    std::printf("soak: live heap at the menu, most in the first half %zu bytes, in the second %zu\n", first, second);
    if (std::getenv("GYRELLE_SOAK_HEAP"))
        for (std::size_t i = 0; i < heap.size(); i += std::max<std::size_t>(1, heap.size() / 20))
            std::printf("heap %zu %zu\n", i, heap[i]);
    EXPECT_LE(second, first + 64 * 1024) << "the heap grows as the game goes on";

    // Every pause's picture was let go where the renderers hear of it: none
    // is held at the menu, where nothing shows one. (Lost releases once kept
    // a full-screen picture per pause in the renderer for good.)
    std::printf("soak: %ld snapshots taken, at most %zu held at the menu\n", s.snapshots_taken, s.most_held_at_menu);
    EXPECT_GT(s.snapshots_taken, 0);
    EXPECT_EQ(s.most_held_at_menu, 0u) << "snapshots were freed without the renderers hearing of it";
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(FourSeeds, Soak, ::testing::Values(21, 22, 23, 24));

}  // namespace
