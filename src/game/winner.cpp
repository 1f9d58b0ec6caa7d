#include "game/winner.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "runtime/world.h"

namespace gyrelle {

void PlayerWinner::on_draw() {
    auto& d = world().draw();
    d.sprite(sprite_index, static_cast<int>(std::floor(image_index.value())), x, y, image_xscale, image_yscale,
             image_angle, image_blend, image_alpha);
    // The crown stands above the flyer for whoever holds that end of the phone.
    if (player == 2)
        d.sprite("spr_winner", 0, x, y + 32, -1, -1);
    else
        d.sprite("spr_winner", 0, x, y - 32);
}

void PlayerWinner::dump_fields(nlohmann::json& out) const {
    out["player"] = player.value();
}

}  // namespace gyrelle
