#pragma once
// An online session's saves, each noted in the outbox before it reaches
// the data folder (see online/saves_ahead.h): the one wiring every client
// gives its world.

#include "app/online_services.h"
#include "replay/replay.h"
#include "replay/service_posts.h"
#include "runtime/world.h"

namespace app {

// From now on every commit of the world's saves first puts the session's
// replay on the disk and notes the saves ahead of them; a commit waits
// while either cannot be done. All four must outlive the world's ticks.
void note_saves_ahead(runtime::World& world, OnlineServices& online, const PostedServices& posted,
                      ReplayWriter& replay);

}  // namespace app
