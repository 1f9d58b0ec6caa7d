#pragma once
// The end-of-run controls that are not members of the button family: the
// continue button (which lays out its row of family buttons), the replay
// button at the ring centre and the small tweet button beside the wreck.

#include <string>

#include "runtime/entity.h"

namespace gyrelle {

// Shows whether a continue is affordable; the wreck decides the continue itself.
class ContinueButton final : public runtime::Entity {
public:
    GYRELLE_KIND("continue_button")
    ContinueButton() { sprite_index = "spr_continue_button"; }
    void on_create() override;
    void on_step() override;
    void on_outside_scene() override;
    void dump_fields(nlohmann::json& out) const override;

    runtime::Real scale_target = 1;
    runtime::Real ytarget = 0;

private:
    void place_row();
};

class ReplayButton final : public runtime::Entity {
public:
    GYRELLE_KIND("replay_button")
    ReplayButton() { sprite_index = "spr_replay_button"; }
    void on_create() override;
    void on_step() override;
    void on_released() override;
    void on_draw() override;
    void dump_fields(nlohmann::json& out) const override;

    runtime::Real scale = 0;
    runtime::Real scale_target = 1;
};

class SharescoreTwitter final : public runtime::Entity {
public:
    GYRELLE_KIND("sharescore_twitter")
    // Over the replay button, which it wins a shared tap against.
    SharescoreTwitter() {
        sprite_index = "spr_tweet_button";
        depth = -100;
    }
    void on_create() override;
    void on_step() override;
    void on_released() override;
    void dump_fields(nlohmann::json& out) const override;

    runtime::Real scale_target = 1;
    std::string trgt;  // the kind it stands beside: "stickman" or "player_dead"

private:
    void stand_beside_target();
    void shrink_once_play_resumes();
};

// Whether a tweet button beside a target at height `target_y` stands above it
// (`spr_tweet_button`) rather than below (`spr_tweet_inv_button`).
bool tweet_button_above(runtime::Real target_y, runtime::Real orbity);

}  // namespace gyrelle
