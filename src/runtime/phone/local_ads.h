#pragma once
// A stand-in for the phone's banner advertising: it records what the game
// asks of it (start, add, move) and shows each banner as a plain strip
// labelled "Advertisement" where the banner would stand, so the placement
// can be seen. It shows no real advertisement and fetches nothing.

#include <string>
#include <vector>

#include "runtime/overlay.h"
#include "runtime/phone/call_log.h"
#include "runtime/phone/services.h"

namespace runtime {

class LocalAds final : public Ads {
public:
    LocalAds(int display_w, int display_h) : display_w_(display_w), display_h_(display_h) {}

    void start(const std::string& publisher) override;
    void add_banner(const std::string& unit, int size_type, double x, double y) override;
    // The last banner's size in display pixels; 0 before any banner.
    [[nodiscard]] double banner_width() const override;
    [[nodiscard]] double banner_height() const override;
    void move_banner(double x, double y) override;

    [[nodiscard]] bool started() const { return started_; }
    [[nodiscard]] const std::string& publisher() const { return publisher_; }
    [[nodiscard]] const std::vector<Banner>& banners() const { return banners_; }
    [[nodiscard]] const std::vector<std::string>& calls() const { return calls_.calls(); }
    // A banner's size in display pixels: its size type scaled by the display's density.
    [[nodiscard]] RectI box_of(const Banner& b) const;
    // Whether the banner is shown: the service was started and some of the
    // banner lies on the display. The game's (-1, -1) is taken literally, as
    // a phone's service takes it: the banner sits in the top-left corner.
    [[nodiscard]] bool shown(const Banner& b) const;
    [[nodiscard]] int display_width() const { return display_w_; }
    [[nodiscard]] int display_height() const { return display_h_; }

private:
    int display_w_, display_h_;
    bool started_ = false;
    std::string publisher_;
    std::vector<Banner> banners_;
    CallLog calls_;
};

// Draws the stand-in's banners over the game, in display pixels, labelled in
// the game's font of that manifest name.
class BannerStrip final : public Overlay {
public:
    BannerStrip(const LocalAds& ads, std::string font) : ads_(ads), font_(std::move(font)) {}
    void draw(DisplayLayer& layer, int display_w, int display_h) const override;

private:
    const LocalAds& ads_;
    std::string font_;
};

}  // namespace runtime
