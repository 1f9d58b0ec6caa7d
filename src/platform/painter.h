#pragma once
// Paints draw lists onto a canvas, lazily: a list is drawn only once
// something needs its picture (it takes a snapshot, a later list draws a
// snapshot it released, or the picture is shown), so catching up several
// frames in one refresh draws only the last of them. A canvas is one drawing
// target (a texture, our own pixel memory, the page's canvas); the painter
// holds what every target shares: which list waits, the order of releases
// and draws, and the display layers shown over the kept picture.

#include <vector>

#include "platform/draw_list.h"
#include "platform/screen_mapping.h"

namespace platform {

// What a painter needs of a drawing target. Between begin_picture and
// end_picture the commands of one list arrive in order.
class PaintCanvas {
public:
    virtual ~PaintCanvas() = default;
    // Starts the kept picture of `list` (clearing it to the list's colours);
    // false when it cannot be drawn, and the commands are not sent.
    virtual bool begin_picture(const DrawList& list, const OutputLayout& out) = 0;
    virtual void end_picture() = 0;
    virtual void fill_rect(const FillRect& c) = 0;
    virtual void fill_circle(const FillCircle& c) = 0;
    virtual void draw_sprite(const DrawSprite& c) = 0;
    virtual void draw_text(const DrawText& c) = 0;
    virtual void take_snapshot(const TakeSnapshot& c) = 0;
    virtual void draw_snapshot(const DrawSnapshot& c) = 0;
    virtual void release_snapshot(int id) = 0;
    // Puts the kept picture on the target, the display layers over it.
    virtual void show(const std::vector<DisplayLayer>& layers, const OutputLayout& out) = 0;
};

class Painter {
public:
    explicit Painter(PaintCanvas& canvas) : canvas_(canvas) {}

    // Hands over one logic frame's list.
    void submit(const DrawList& list, const OutputLayout& out);
    // Draws the list still waiting, if any, into the kept picture.
    void flush();
    // Flushes and shows the kept picture with the latest list's layers.
    void show();

    // Lists actually drawn.
    [[nodiscard]] long frames_drawn() const { return frames_drawn_; }

private:
    void draw(const DrawList& list, const OutputLayout& out);

    PaintCanvas& canvas_;
    DrawList pending_;
    OutputLayout pending_out_;
    bool has_pending_ = false;
    // Layers come with every list, drawn or skipped, and never enter the kept picture.
    std::vector<DisplayLayer> layers_;
    OutputLayout layers_out_;
    long frames_drawn_ = 0;
};

}  // namespace platform
