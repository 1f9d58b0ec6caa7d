#pragma once
// The local game services' own screens: the player's achievements with
// their progress, or each leaderboard's best entries, covering the game as
// a phone's service screen does until a tap or Back dismisses it.

#include <string>

#include "runtime/overlay.h"
#include "runtime/phone/local_services.h"

namespace runtime {

// The game's fonts the screens are written in, by their manifest names.
struct OverlayFonts {
    std::string heading;
    std::string text;
};

class ServicesOverlay final : public Overlay {
public:
    ServicesOverlay(LocalGameServices& services, OverlayFonts fonts) : services_(services), fonts_(std::move(fonts)) {}

    [[nodiscard]] bool modal() const override { return services_.screen() != ServicesScreen::none; }
    void input(const InputEvent& e) override;
    void draw(DisplayLayer& layer, int display_w, int display_h) const override;

    // The layer's coordinate space for a display: at least 480 x 800, in the display's shape.
    static RectI layout_for(int display_w, int display_h);

private:
    LocalGameServices& services_;
    OverlayFonts fonts_;
};

}  // namespace runtime
