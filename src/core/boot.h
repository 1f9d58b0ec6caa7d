#pragma once
// Start-up: the entities of the start-up scene that fill the global state,
// read the player's files and start the game-services sign-in.

#include "runtime/entity.h"

namespace gyrelle {

class Boot final : public runtime::Entity {
public:
    GYRELLE_KIND("boot")
    void on_create() override;
};

class TweenInit final : public runtime::Entity {
public:
    GYRELLE_KIND("tween_init")
    void on_create() override;
};

// Receives the game services' asynchronous results. It lives on after the
// start-up scene so that a sign-in that answers late is still taken.
class AsyncCtrl final : public runtime::Entity {
public:
    GYRELLE_KIND("async_ctrl")
    AsyncCtrl() { persistent = true; }
    void on_create() override;
    void on_async_services(const runtime::ServicesResult& result) override;

private:
    // The player was signed out as the game started, so the best scores
    // saved so far may never have reached the services' leaderboards.
    bool bests_unposted_ = false;
};

}  // namespace gyrelle
