#pragma once
// Keeping what the game holds when it is closed, stopped or its run ends:
// a phone or desktop player expects nothing earned to go with the window.

namespace platform {
class World;
}

namespace app {

// Saves the progress that only memory holds, then every save still waiting.
void save_on_the_way_out(platform::World& world);

}  // namespace app
