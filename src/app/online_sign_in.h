#pragma once
// A game playing with the online services signs in at start-up on every
// platform, as the phone game always does, so that a computer's scores are
// posted too. Every session the server re-runs was played online, so it
// does the same before the first frame, and the re-run posts what the
// player's game posted.

#include "runtime/phone/services.h"
#include "runtime/world.h"

namespace app {

inline void sign_in_for_online_play(const runtime::World& world, runtime::GameServices& services) {
    // On a phone the game's own start-up signs in, on the same frame as ever.
    if (world.os() != runtime::Os::android && !services.signed_in()) services.sign_in();
}

}  // namespace app
