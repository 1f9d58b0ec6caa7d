#pragma once
// The drawing state of the frame (current colour, alpha, circle precision)
// and the calls that record into the frame's draw list.

#include <set>
#include <string>

#include "runtime/draw_list.h"
#include "runtime/real.h"

namespace runtime {

class Draw {
public:
    void set_color(Color c) { color_ = c; }
    [[nodiscard]] Color color() const { return color_; }
    // Above 1 draws opaque, at or below 0 draws nothing.
    void set_alpha(Real a) { alpha_ = a; }
    [[nodiscard]] Real alpha() const { return alpha_; }
    void set_circle_precision(int segments) { segments_ = segments; }
    void set_clear_color(Color c) { list_.clear_color = c; }
    // Whether rectangles, circles, sprites and texts go into the list. Off
    // where nobody paints or reads the picture (a headless run without a
    // screenshot, a server re-running a session): the draw events still
    // run for all they do besides drawing, but their drawing costs nothing.
    // Snapshots are listed either way.
    void set_recording(bool on) { recording_ = on; }
    [[nodiscard]] bool recording() const { return recording_; }

    void rectangle(Real x1, Real y1, Real x2, Real y2);
    void circle(Real x, Real y, Real radius);
    void sprite(const std::string& sprite, int frame, Real x, Real y, Real xscale = 1, Real yscale = 1, Real angle = 0,
                Color blend = kWhite, Real alpha = 1);
    void text(const std::string& font, Real x, Real y, const std::string& text, HAlign h = HAlign::center,
              VAlign v = VAlign::middle, Real angle = 0);

    // Snapshots of the frame as drawn so far.
    int snapshot_take(RectI region);
    void snapshot_draw(int id, Real x, Real y);
    void snapshot_free(int id);
    [[nodiscard]] bool snapshot_exists(int id) const { return id > 0 && live_snapshots_.count(id) > 0; }

    DrawList& list() { return list_; }
    [[nodiscard]] const DrawList& list() const { return list_; }
    // At the start of each frame, before anything can free a snapshot: the
    // releases published with the last list have reached every backend.
    // Ones made after it was published (a destroy handler at the scene's
    // end) stay listed for this frame's list.
    void begin_tick();
    // The list is complete for those who take it in draw end (the headless
    // harness); what is released after this waits for the next list too.
    void mark_published();
    // Before the frame's draw events: clears what was drawn, keeps the releases.
    void begin_frame();

private:
    [[nodiscard]] double visible_alpha(Real a) const;

    DrawList list_;
    Color color_ = kWhite;
    Real alpha_ = 1;
    int segments_ = 24;
    bool recording_ = true;
    int next_snapshot_ = 1;
    std::set<int> live_snapshots_;
    std::size_t published_ = 0;  // releases already handed over with a list
};

}  // namespace runtime
