#pragma once
// A world running the real game's scenes with the real asset manifest, in a
// fresh data folder, driven frame by frame.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/game_scenes.h"
#include "core/global_state.h"
#include "core/scene_numbers.h"
#include "runtime/world.h"
#include "ui/room_transition.h"

namespace gyrelle::testing {

inline const runtime::AssetManifest& assets() {
    static const runtime::AssetManifest m = runtime::AssetManifest::load(GYRELLE_ASSETS_DIR);
    return m;
}

class GameTest : public ::testing::Test {
protected:
    // The test's own data folder. Named once, in SetUp: a child process a
    // test forks shares it, and the process id keeps two build trees'
    // suites, run at the same moment, out of each other's folders.
    const std::filesystem::path& data_dir() const { return data_dir_; }

    void SetUp() override {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '_');  // a parameterised test's "Name/3"
        data_dir_ =
            std::filesystem::path(::testing::TempDir()) / ("gyrelle-" + test + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(data_dir_);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(data_dir_, ec);
    }

    // Starts the app; `ready` runs once start-up has filled the global state
    // and before the game scene is entered.
    runtime::World& start(runtime::Os os = runtime::Os::desktop, int display_w = 480, int display_h = 800) {
        runtime::WorldConfig c;
        c.assets = &assets();
        c.scenes = game_scenes();
        c.os = os;
        c.display_w = display_w;
        c.display_h = display_h;
        c.data_dir = data_dir();
        c.seed = 11;
        c.now = 46378.5;
        c.log = [](const std::string&) {};
        world_ = std::make_unique<runtime::World>(std::move(c));
        return *world_;
    }

    // Runs frames until the game scene is current.
    runtime::World& start_game(int mode = kModePlane, bool match = false,
                               const std::function<void()>& before_game = {}) {
        auto& w = start();
        w.start();  // start-up has run
        global().mode = mode;
        global().twoplayers = match ? 1 : 0;
        if (before_game) before_game();
        // Straight from the splash into the game through the curtain, as
        // the play button would; the game scene is entered at the end of a frame.
        change_room(w, kRoGame);
        while (w.scene() != kRoGame && w.frame() < 100) w.tick();
        game_start_frame = w.frame();
        drop_curtain();  // tests of the game itself begin with the curtain gone
        return w;
    }

    // Start-up, then straight into `scene`, with no curtain left running.
    runtime::World& in_scene(int scene) {
        auto& w = start();
        w.start();
        drop_curtain();
        w.goto_scene(scene);
        w.tick();
        return w;
    }

    // The menu scene emptied of what the menu builds, for tests that place
    // their own buttons and want nothing else to act.
    runtime::World& in_bare_menu() {
        auto& w = in_scene(kRoMenu);
        w.each<runtime::Entity>([](runtime::Entity& e) {
            if (!e.persistent) e.instance_destroy();
        });
        return w;
    }

    void drop_curtain() {
        world_->each<runtime::Entity>([](runtime::Entity& e) {
            if (e.kind() == "room_transition") e.instance_destroy();
        });
    }

    void run(int frames) {
        for (int i = 0; i < frames; ++i) world_->tick();
    }

    void press(double x = 240, double y = 600, int device = 0) {
        world_->input().queue({runtime::InputEvent::Type::pointer_down, device, x, y, runtime::Key::up});
    }
    void release(double x = 240, double y = 600, int device = 0) {
        world_->input().queue({runtime::InputEvent::Type::pointer_up, device, x, y, runtime::Key::up});
    }
    void key(runtime::Key k, bool down) {
        world_->input().queue(
            {down ? runtime::InputEvent::Type::key_down : runtime::InputEvent::Type::key_up, 0, 0, 0, k});
    }

    runtime::World& world() { return *world_; }
    // The state of the game the test's world plays.
    GlobalState& global() { return gyrelle::global(*world_); }

    std::unique_ptr<runtime::World> world_;
    std::filesystem::path data_dir_;
    long game_start_frame = 0;  // the frame at whose end the game scene was entered
};

}  // namespace gyrelle::testing
