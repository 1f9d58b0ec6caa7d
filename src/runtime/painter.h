#pragma once
// Paints draw lists onto a canvas, lazily: a list is drawn only once
// something needs its picture (it takes a snapshot, a later list draws a
// snapshot it released, or the picture is shown), so catching up several
// frames in one refresh draws only the last of them. A canvas is one drawing
// target (a texture, our own pixel memory, the page's canvas); the painter
// holds what every target shares: which list waits, the order of releases
// and draws, the commands sent one by one, and the display layers shown
// over the kept picture.

#include <cstddef>
#include <vector>

#include "runtime/draw_list.h"
#include "runtime/screen_mapping.h"

namespace runtime {

// What a painter needs of a drawing target.
class PaintCanvas {
public:
    virtual ~PaintCanvas() = default;

    // Starts the kept picture of `list` (clearing it to the list's colours);
    // false when it cannot be drawn, and the commands are not sent.
    virtual bool begin_picture(const DrawList& list, const OutputLayout& out) = 0;
    virtual void end_picture() = 0;

    // Between begin_picture and end_picture they draw into the picture; between
    // begin_layer and the next begin_layer or end_show, into that layer.
    virtual void fill_rect(const FillRect& c) = 0;
    virtual void fill_circle(const FillCircle& c) = 0;
    virtual void draw_sprite(const DrawSprite& c) = 0;
    virtual void draw_text(const DrawText& c) = 0;
    // In a picture only.
    virtual void take_snapshot(const TakeSnapshot& c) = 0;
    virtual void draw_snapshot(const DrawSnapshot& c) = 0;

    virtual void release_snapshot(int id) = 0;

    // Whether the kept picture can still be shown at `out`. A target that
    // loses its picture when resized says no, and the latest list is drawn again.
    [[nodiscard]] virtual bool keeps_picture_at(const OutputLayout& out) const = 0;
    // Puts the kept picture on the target; `layer_count` display layers follow.
    virtual void begin_show(std::size_t layer_count, const OutputLayout& out) = 0;
    virtual void begin_layer(const DisplayLayer& layer, const OutputLayout& out) = 0;
    virtual void end_show() = 0;
};

class Painter {
public:
    explicit Painter(PaintCanvas& canvas) : canvas_(canvas) {}

    // Hands over one logic frame's list.
    void submit(const DrawList& list, const OutputLayout& out);
    // Draws the list still waiting, if any, into the kept picture.
    void flush();
    // Draws the list still waiting at `out` (the target as it is now), or the
    // latest one again if the target lost its picture, and shows the picture
    // with the latest list's layers over it.
    void show(const OutputLayout& out);

    // Lists actually drawn, drawn again after a resize included.
    [[nodiscard]] long frames_drawn() const { return frames_drawn_; }

private:
    void draw(const DrawList& list, const OutputLayout& out);

    PaintCanvas& canvas_;
    // The latest list drawn or waiting to be: a list that is drawn stays here
    // until the next, to be drawn again should the target lose its picture.
    DrawList latest_;
    OutputLayout latest_out_;
    bool waiting_ = false;
    bool drawn_any_ = false;
    // Layers come with every list, drawn or skipped, and never enter the kept picture.
    std::vector<DisplayLayer> layers_;
    long frames_drawn_ = 0;
};

}  // namespace runtime
