#include "runtime/phone/local_ads.h"

#include <algorithm>
#include <cmath>

#include "runtime/number_text.h"

namespace runtime {
namespace {

std::string position_text(double x, double y) {
    return number_text(x) + " " + number_text(y);
}

// The size types' sizes in density-independent pixels: 1 is the standard
// phone banner; the others are the usual larger formats.
struct Size {
    int w, h;
};
Size size_of_type(int type) {
    switch (type) {
        case 2:
            return {320, 100};
        case 3:
            return {300, 250};
        case 4:
            return {468, 60};
        case 5:
            return {728, 90};
        default:
            return {320, 50};
    }
}

}  // namespace

void LocalAds::start(const std::string& publisher) {
    calls_.add("start " + publisher);
    started_ = true;
    publisher_ = publisher;
}

void LocalAds::add_banner(const std::string& unit, int size_type, double x, double y) {
    calls_.add("add_banner " + unit + " " + std::to_string(size_type) + " " + position_text(x, y));
    banners_.push_back({unit, size_type, x, y});
}

RectI LocalAds::box_of(const Banner& b) const {
    // Phones count their pixels by density: a 320-pixel-wide display is 1x.
    const double density = std::max(1.0, std::min(display_w_, display_h_) / 320.0);
    const Size s = size_of_type(b.size_type);
    return {static_cast<int>(std::lround(b.x)), static_cast<int>(std::lround(b.y)),
            static_cast<int>(std::lround(s.w * density)), static_cast<int>(std::lround(s.h * density))};
}

double LocalAds::banner_width() const {
    return banners_.empty() ? 0 : box_of(banners_.back()).w;
}

double LocalAds::banner_height() const {
    return banners_.empty() ? 0 : box_of(banners_.back()).h;
}

void LocalAds::move_banner(double x, double y) {
    calls_.add("move_banner " + position_text(x, y));
    if (banners_.empty()) return;
    banners_.back().x = x;
    banners_.back().y = y;
}

// The game parks the banner at (-1, -1) wherever it does not want it seen, so
// a banner placed off the display's top-left edge counts as hidden.
bool LocalAds::shown(const Banner& b) const {
    const RectI r = box_of(b);
    return started_ && r.x >= 0 && r.y >= 0 && r.x < display_w_ && r.y < display_h_;
}

void BannerStrip::draw(DisplayLayer& layer, int display_w, int display_h) const {
    layer.view = {0, 0, display_w, display_h};
    for (const Banner& b : ads_.banners()) {
        if (!ads_.shown(b)) continue;
        const RectI r = ads_.box_of(b);
        const double x1 = r.x, y1 = r.y, x2 = r.x + r.w, y2 = r.y + r.h;
        layer.commands.emplace_back(FillRect{x1, y1, x2, y2, {40, 40, 40}, 1});
        layer.commands.emplace_back(FillRect{x1 + 2, y1 + 2, x2 - 2, y2 - 2, {236, 236, 228}, 1});
        layer.commands.emplace_back(DrawText{
            font_, "Advertisement", (x1 + x2) / 2, (y1 + y2) / 2, HAlign::center, VAlign::middle, 0, {60, 60, 60}, 1});
    }
}

}  // namespace runtime
