#include "game/lose.h"

#include "game/player.h"
#include "platform/world.h"
#include "screens/scenes.h"

namespace gyrelle {

// For now a crash stops the music and the flyers and starts a fresh game;
// the wreck and the end-of-run screen come in place of the restart.
void lose(Player& flyer) {
    auto& w = flyer.world();
    w.audio().pause("snd_music_ingame");
    flyer.loser = 1;
    w.audio().stop("snd_plane");
    w.each<Player>([](Player& p) { p.instance_destroy(); });
    w.goto_scene(kRoGame);
}

}  // namespace gyrelle
