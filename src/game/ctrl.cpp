#include "game/ctrl.h"

#include <nlohmann/json.hpp>

#include "core/global_state.h"
#include "core/identifiers.h"
#include "core/progress.h"
#include "core/release_config.h"
#include "game/pause.h"
#include "game/player.h"
#include "game/waves.h"
#include "runtime/host.h"
#include "runtime/world.h"

namespace gyrelle {
namespace {

constexpr int kGateTimer = 3 * runtime::kFrameRate;

const char* second_player_sprite(int mode) {
    switch (mode) {
        case kModeBird:
            return "spr_player_two_bird";
        case kModeZigzag:
            return "spr_player_two_zigzag";
        default:
            return "spr_player_two_plane";
    }
}

}  // namespace

void Ctrl::on_create() {
    auto& w = world();
    GlobalState& g = global(w);
    const int mode = g.mode_index();
    const bool match = g.twoplayers.truthy();

    g.game_started = true;
    g.jumps = 0;
    g.ingame_coins = 0;
    g.games_played[mode] += 1;

    std::vector<std::string> keys{games_played_key(mode), "coins"};
    if (match) {
        g.games_played[kMatchEntry] += 1;
        keys.push_back("games_played_twoplayers");
    }
    save_point(g, w.storage(), keys);

    auto& first = w.create<Player>(0, 0);
    first.player = 1;
    first.dir = 90;
    if (match) {
        auto& second = w.create<Player>(0, 0);
        second.player = 2;
        second.dir = 270;
        second.sprite_index = second_player_sprite(mode);
    }

    g.wave = 0;
    g.block_size = 24;
    wave_list = {0, 1, 2, 3, 4, 5, 6};
    w.random().shuffle(wave_list);

    alarm[0] = kGateTimer;

    create_new_wave(*this, true);

    auto& input = w.input();
    const int height = w.scene_height().to_int();
    if (!match) {
        g.key[1] = input.add_key_region({0, 0, 480, height + 240}, runtime::Key::up);
    } else {
        const int split = g.orbity.to_int();
        g.key[1] = input.add_key_region({0, 0, 480, split}, runtime::Key::space);
        g.key[0] = input.add_key_region({0, split, 480, height - split + 240}, runtime::Key::up);
    }

    w.create<PauseButton>(x, y);

    w.draw().set_clear_color(g.color_ground);

    if (g.Music.truthy()) {
        w.audio().stop("snd_music_ingame");
        w.audio().play("snd_music_ingame", true);
    }

    if (match && w.services().available())
        w.services().achievement_increment(release_config().service_id(ids::ACH_TWO_PLAYER_GAMES), 1);

    const runtime::Real icon_x = w.scene_width() - 32;
    auto& icon = w.create<PauseIngame>(icon_x, -32);
    icon.xtarget = icon_x;
    icon.ytarget = 32;
}

void Ctrl::on_alarm(int n) {
    if (n != 0) return;
    auto& w = world();
    if (!w.exists<WaveChanger>() && w.exists<Player>()) {
        if (w.first<Player>()->active.truthy()) {
            w.create<WaveChanger>(0, 0);
            return;
        }
    }
    alarm[0] = kGateTimer;
}

void Ctrl::on_draw() {
    auto& w = world();
    const GlobalState& g = global(w);
    auto& d = w.draw();
    d.set_circle_precision(128);
    d.set_color(g.color_ground);
    d.rectangle(0, 0, w.display_width() + 480, w.display_height() + 800);
    const runtime::Real cx = w.scene_width() / 2, cy = w.scene_height() / 2;
    d.set_color(g.color_back);
    d.circle(cx, cy, g.max_radius);
    d.set_color(g.color_ground);
    d.circle(cx, cy, g.min_radius);
}

void Ctrl::dump_fields(nlohmann::json& out) const {
    out["wave_list"] = wave_list;
}

}  // namespace gyrelle
