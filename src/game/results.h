#pragma once
// The end-of-run results: rates the score, raises the mode's best score,
// saves and posts to the game services, then shows the rating text below
// the ring until the scene ends or a continue sends it off to the right.

#include <string>

#include "runtime/entity.h"

namespace gyrelle {

class YourScore final : public runtime::Entity {
public:
    GYRELLE_KIND("your_score")
    void on_create() override;
    void on_step() override;
    void on_draw() override;
    void on_outside_scene() override;
    void dump_fields(nlohmann::json& out) const override;

    std::string text;
    bool new_highscore = false;
    runtime::Real xtarget = 0;
    runtime::Real ytarget = 56;

private:
    void raise_best_score();
    void post_to_services() const;
};

// The rating shown for a score: the last threshold it strictly exceeds wins.
std::string rating_text(runtime::Real score);

}  // namespace gyrelle
