#include "app/session.h"

#include <utility>

#include "app/game_scenes.h"
#include "app/online_replayed.h"
#include "app/online_sign_in.h"
#include "app/phone_services.h"
#include "app/world_board_overlay.h"
#include "replay/service_posts.h"

namespace app {

SessionPlan SessionPlan::desktop(runtime::WorldConfig world, bool online, OnlineServices* tables, bool holds_lock) {
    SessionPlan p;
    p.world = std::move(world);
    p.online = online;
    p.tables = tables;
    p.clear_leftovers = holds_lock;
    p.background_writes = true;
    return p;
}

SessionPlan SessionPlan::page(runtime::WorldConfig world, bool online, OnlineServices* tables,
                              const std::string& player) {
    SessionPlan p;
    p.world = std::move(world);
    p.online = online;
    p.tables = tables;
    p.player = player;
    p.keeps_started_sounds = true;  // the page's state reads take them
    return p;
}

SessionPlan SessionPlan::rerun(runtime::WorldConfig world, const std::string& player) {
    SessionPlan p;
    p.world = std::move(world);
    p.world.durable_saves = false;  // the re-run's folder goes when it ends
    p.online = true;                // every session the server re-runs was played online
    p.player = player;
    return p;
}

Session::Session(SessionPlan plan) {
    plan.world.scenes = gyrelle::game_scenes();
    world_ = std::make_unique<runtime::World>(std::move(plan.world));
    if (plan.clear_leftovers) world_->storage().remove_leftover_temporaries();
    if (plan.background_writes && world_->storage().durable()) world_->storage().write_in_background();
    phone_ = std::make_unique<PhoneServices>(*world_, plan.player);
    posted_ = std::make_unique<PostedServices>(phone_->game_services());
    if (plan.online) {
        world_->set_services(posted_.get());
        sign_in_for_online_play(*world_, *posted_);
        OnlineServices* tables = plan.tables;
        if (!tables) {
            no_tables_ = std::make_unique<ReplayedOnlineServices>();
            tables = no_tables_.get();
        }
        // The world's leaderboard screen takes the player's taps on it, and a re-run the same ones.
        world_boards_ = std::make_unique<WorldBoardOverlay>(*world_, phone_->game_services(), *tables);
        world_->add_overlay(*world_boards_);
    }
    driver_ = std::make_unique<FrameDriver>(*world_);
    driver_->set_keeps_started_sounds(plan.keeps_started_sounds);
}

Session::~Session() {
    // The world points at the services that note the posts, which go before
    // it (the members go in the reverse of their order): it lets go of them first.
    world_->set_services(nullptr);
}

}  // namespace app
