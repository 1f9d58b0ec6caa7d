#pragma once
// With online services, the leaderboard screen shows the world's tables:
// drawn over the local services' screen while it shows the leaderboards
// (which still takes the tap that closes it), each board's top entries and
// the player's own rank and name, and a plain line when the services are
// out of reach or scores are still being checked.

#include <string>
#include <vector>

#include "app/online_services.h"
#include "platform/overlay.h"
#include "platform_local/local_services.h"

namespace app {

class WorldBoardOverlay final : public platform::Overlay {
public:
    WorldBoardOverlay(platform::LocalGameServices& local, OnlineServices& online) : local_(local), online_(online) {}
    void draw(platform::DisplayLayer& layer, int display_w, int display_h) const override;

private:
    platform::LocalGameServices& local_;
    OnlineServices& online_;
    mutable bool was_showing_ = false;  // to ask for fresh tables each time the screen opens
    mutable int shown_frames_ = 0;      // while open, and scores are being checked, asked for again now and then
};

// The status line of the world's tables, or "" when there is nothing to say.
std::string world_status_line(const WorldBoards& w);

}  // namespace app
