#pragma once

namespace gyrelle {

class Player;

// Ends the run of the flyer that crashed: the single-player end-of-run
// screen, or in a match the end of the match.
void lose(Player& flyer);

// The two-player branch of `lose`.
void lose_match(Player& flyer);

}  // namespace gyrelle
