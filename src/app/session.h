#pragma once
// A playing session put together in one place, in one order, for every
// front end: the desktop (window or headless), the page and the server's
// re-run of a recorded session. Anything new that takes the player's input
// is added here once, so a re-run sees the game exactly as the player's
// front end built it and the server's verdicts cannot drift from the clients.
//
// The order: the world (with the game's scenes), the phone's services and
// the banner, the services that note what the session posts, then, played
// online, the sign-in and the world's leaderboard screen over the game,
// and last the frame driver that runs every frame.

#include <memory>
#include <string>
#include <vector>

#include "app/frame_driver.h"
#include "runtime/world.h"

namespace app {

class OnlineServices;
class PhoneServices;
class PostedServices;
class ReplayedOnlineServices;
class WorldBoardOverlay;

struct SessionPlan {
    runtime::WorldConfig world;  // all but the scenes, which are the game's
    std::string player;          // the game services' player; empty: the system user's name
    // Played with the online services: signed in at start, posting through
    // the session's record of posts, the world's boards over the game.
    bool online = false;
    // The world boards' tables; null with `online` shows none, as a
    // session played again has nothing to fetch.
    OnlineServices* tables = nullptr;
    bool clear_leftovers = false;       // alone on the saves' folder: what a killed copy left may go
    bool background_writes = false;     // the saves' syncing kept off the frame, where threads exist
    bool keeps_started_sounds = false;  // someone (a state dump) takes the started sounds

    // As each front end plays.
    static SessionPlan desktop(runtime::WorldConfig world, bool online, OnlineServices* tables, bool holds_lock);
    static SessionPlan page(runtime::WorldConfig world, bool online, OnlineServices* tables, const std::string& player);
    static SessionPlan rerun(runtime::WorldConfig world, const std::string& player);
};

class Session {
public:
    explicit Session(SessionPlan plan);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    runtime::World& world() { return *world_; }
    [[nodiscard]] const runtime::World& world() const { return *world_; }
    PhoneServices& phone() { return *phone_; }
    PostedServices& posted() { return *posted_; }
    [[nodiscard]] const PostedServices& posted() const { return *posted_; }
    WorldBoardOverlay* world_boards() { return world_boards_.get(); }
    FrameDriver& driver() { return *driver_; }

private:
    std::unique_ptr<runtime::World> world_;
    std::unique_ptr<PhoneServices> phone_;
    std::unique_ptr<PostedServices> posted_;
    std::unique_ptr<ReplayedOnlineServices> no_tables_;
    std::unique_ptr<WorldBoardOverlay> world_boards_;
    std::unique_ptr<FrameDriver> driver_;
};

}  // namespace app
