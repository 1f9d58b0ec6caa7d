#pragma once

namespace gyrelle {

class Player;

// Ends the run of the flyer that crashed.
void lose(Player& flyer);

}  // namespace gyrelle
