/*
 * Records drawing as commands in a list and hands out snapshot ids. Freed ids travel separately:
 * snapshot_free lists them, begin_frame carries them over, mark_published notes how many are
 * listed, and the next begin_tick removes that many.
 */
#include "runtime/draw.h"

#include <algorithm>

namespace runtime {

// Caps only the top; callers have already returned for an alpha of zero or less.
double Draw::visible_alpha(Real a) const {
    return a > 1 ? 1.0 : a.value();
}

void Draw::begin_tick() {
    auto& released = list_.released_snapshots;
    // Ids are appended, so the published ones are in front: with 2 published of 3, the third,
    // freed later, stays.
    released.erase(released.begin(),
                   released.begin() + static_cast<std::ptrdiff_t>(std::min(published_, released.size())));
    // Another begin_tick without a new mark then removes nothing.
    published_ = 0;
}

void Draw::mark_published() {
    published_ = list_.released_snapshots.size();
}

void Draw::begin_frame() {
    // Snapshots freed earlier in this frame (by a press, a timer, a step)
    // stay listed: the backends holding their pictures learn of it only here.
    std::vector<int> released = std::move(list_.released_snapshots);
    list_.clear();
    list_.released_snapshots = std::move(released);
    color_ = kWhite;
    alpha_ = 1;
}

void Draw::rectangle(Real x1, Real y1, Real x2, Real y2) {
    if (!recording_ || alpha_ <= 0) return;
    list_.commands.emplace_back(
        FillRect{x1.value(), y1.value(), x2.value(), y2.value(), color_, visible_alpha(alpha_)});
}

void Draw::circle(Real x, Real y, Real radius) {
    if (!recording_ || alpha_ <= 0) return;
    // Fewer than three segments would enclose no area.
    list_.commands.emplace_back(
        FillCircle{x.value(), y.value(), radius.value(), std::max(3, segments_), color_, visible_alpha(alpha_)});
}

void Draw::sprite(const std::string& sprite, int frame, Real x, Real y, Real xscale, Real yscale, Real angle,
                  Color blend, Real alpha) {
    // Uses the alpha and blend passed in, not the current alpha_ and color_.
    if (!recording_ || alpha <= 0 || sprite.empty()) return;
    list_.commands.emplace_back(DrawSprite{sprite, frame, x.value(), y.value(), xscale.value(), yscale.value(),
                                           angle.value(), blend, visible_alpha(alpha)});
}

void Draw::text(const std::string& font, Real x, Real y, const std::string& text, HAlign h, VAlign v, Real angle) {
    if (!recording_ || alpha_ <= 0 || text.empty()) return;
    list_.commands.emplace_back(
        DrawText{font, text, x.value(), y.value(), h, v, angle.value(), color_, visible_alpha(alpha_)});
}

int Draw::snapshot_take(RectI region) {
    // Recorded whatever recording_ says, unlike the shapes above, so the id handed out has its
    // command in the list.
    const int id = next_snapshot_++;
    live_snapshots_.insert(id);
    list_.commands.emplace_back(TakeSnapshot{id, region});
    return id;
}

void Draw::snapshot_draw(int id, Real x, Real y) {
    if (!snapshot_exists(id)) return;
    list_.commands.emplace_back(DrawSnapshot{id, x.value(), y.value()});
}

void Draw::snapshot_free(int id) {
    // Freeing an id twice, or one never taken, erases nothing, so it is not listed again.
    if (live_snapshots_.erase(id) > 0) list_.released_snapshots.push_back(id);
}

}  // namespace runtime
