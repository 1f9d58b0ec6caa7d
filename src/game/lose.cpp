#include "game/lose.h"

#include "core/global_state.h"
#include "fx/effects.h"
#include "game/player.h"
#include "game/results.h"
#include "game/winner.h"
#include "runtime/world.h"

namespace gyrelle {
namespace {

constexpr int kCrashCircles = 5;

void play_sound(runtime::World& w, const char* sound) {
    if (global(w).Audio.truthy()) w.audio().play(sound);
}

// Everything happens inside this one call: the results are rated, saved and
// posted before the flyer goes, so the end-of-run buttons its wreck puts up
// already see whether this run set a new best.
void lose_single(Player& flyer) {
    auto& w = flyer.world();
    w.audio().pause("snd_music_ingame");
    w.create<YourScore>(w.scene_width() + 96, w.scene_height() + 96);

    flyer.loser = true;

    // Removing the flyer runs its destroy handler, which sounds the crash a
    // second time and leaves the wreck.
    w.each<Player>([&](Player& p) {
        p.active = 0;
        if (p.mode == kModePlane) {
            play_sound(w, "snd_explosion");
            w.audio().stop("snd_plane");
            for (int i = 0; i < kCrashCircles; ++i) w.create<PlaneExplosionCirlce>(p.x, p.y);
        } else {
            play_sound(w, "snd_lose_bird");
        }
        p.instance_destroy();
    });
}

}  // namespace

void lose(Player& flyer) {
    if (global(flyer.world()).twoplayers.truthy())
        lose_match(flyer);
    else
        lose_single(flyer);
}

// The first to crash loses: it leaves a wreck, the other flyer stops where
// it flies and leaves the winner marker. A match has no results and no save.
void lose_match(Player& flyer) {
    auto& w = flyer.world();
    w.audio().pause("snd_music_ingame");
    flyer.loser = true;
    flyer.instance_destroy();
    w.each<Player>([&](Player& p) {
        if (p.loser) return;
        p.active = 0;
        auto& marker = w.create<PlayerWinner>(p.x, p.y);
        marker.sprite_index = p.sprite_index;
        marker.image_index = p.image_index;
        marker.image_angle = p.image_angle;
        marker.player = p.player;
        p.instance_destroy();
    });
}

}  // namespace gyrelle
