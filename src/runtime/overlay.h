#pragma once
// Things the platform itself puts over the game, as a phone's system does:
// a game service's own screens, a banner. The world records them last in
// every frame, drawn or skipped, each in a layer of its own mapped onto the
// whole display, so they stay outside the game's views and ports.

#include <vector>

#include "runtime/draw_list.h"
#include "runtime/input.h"

namespace runtime {

class Overlay {
public:
    virtual ~Overlay() = default;
    // True while it covers the game: it then takes the taps and key presses
    // the game would have had, and the world tells the game that the system
    // paused the app, once, when it starts covering it.
    [[nodiscard]] virtual bool modal() const { return false; }
    // A tap or key event taken from the game while modal, in order.
    virtual void input(const InputEvent& /*e*/) {}
    // While modal, before a frame's events from outside (the player's, not
    // a replay's) are recorded and applied: takes out those it refuses
    // outright, so that neither it, the game nor a replay ever sees them.
    virtual void hold_back(std::vector<InputEvent>& /*events*/) {}
    // Records this frame's picture into `layer`: sets its view (the layer's
    // coordinate space, stretched over the display) and adds its commands.
    // Nothing recorded, nothing drawn.
    virtual void draw(DisplayLayer& layer, int display_w, int display_h) const = 0;
};

}  // namespace runtime
