#pragma once
// Keeping what the game holds when it is closed, stopped or its run ends:
// a phone or desktop player expects nothing earned to go with the window.

namespace runtime {
class World;
}

namespace app {

// Saves the progress that only memory holds, then every save still waiting.
void save_on_the_way_out(runtime::World& world);
// Whether this thread is in save_on_the_way_out just now (a save noted
// ahead of the disk says so).
bool saving_on_the_way_out();

}  // namespace app
