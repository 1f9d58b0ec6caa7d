/*
 * Decides which draw lists reach the canvas and when. submit() keeps the newest list, so one still
 * waiting is replaced undrawn unless a snapshot forces it out first. show() brings the kept
 * picture up to date, then sends the layers over it. latest_ is kept after drawing so that it can
 * be drawn again.
 */
#include "runtime/painter.h"

#include <type_traits>
#include <variant>

namespace runtime {

void Painter::submit(const DrawList& list, const OutputLayout& out) {
    // Released during the frame's logic, before its drawing.
    for (int id : list.released_snapshots) {
        // The waiting list must be drawn while the snapshot it uses still exists.
        if (waiting_ && draws_snapshot(latest_, id)) flush();
        canvas_.release_snapshot(id);
    }
    // Taken before the early return, so a skipped frame still updates the layers over the old
    // picture.
    layers_ = list.layers;
    if (!list.drawn) return;
    latest_ = list;
    latest_out_ = out;
    waiting_ = true;
    // Drawn at once: a later list could replace it, and its snapshot would never be taken.
    if (takes_snapshot(list)) flush();
}

void Painter::flush() {
    if (!waiting_) return;
    waiting_ = false;
    draw(latest_, latest_out_);
}

void Painter::show(const OutputLayout& out) {
    if (waiting_) {
        latest_out_ = out;
        flush();
    } else if (drawn_any_ && !canvas_.keeps_picture_at(out)) {
        latest_out_ = out;
        draw(latest_, out);
    }
    canvas_.begin_show(layers_.size(), out);
    for (const DisplayLayer& layer : layers_) {
        canvas_.begin_layer(layer, out);
        // Layers hold shapes, sprites and text, never snapshots.
        for (const DrawCommand& command : layer.commands) {
            if (const auto* c = std::get_if<FillRect>(&command)) canvas_.fill_rect(*c);
            if (const auto* c = std::get_if<FillCircle>(&command)) canvas_.fill_circle(*c);
            if (const auto* c = std::get_if<DrawSprite>(&command)) canvas_.draw_sprite(*c);
            if (const auto* c = std::get_if<DrawText>(&command)) canvas_.draw_text(*c);
        }
    }
    canvas_.end_show();
}

void Painter::draw(const DrawList& list, const OutputLayout& out) {
    // Set even if begin_picture refuses, so show() can try the list again when the canvas reports
    // no usable picture.
    drawn_any_ = true;
    if (!canvas_.begin_picture(list, out)) return;
    ++frames_drawn_;
    for (const DrawCommand& command : list.commands) {
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                // The final else takes every remaining command type, so a new one needs its own
                // branch above it.
                if constexpr (std::is_same_v<T, FillRect>)
                    canvas_.fill_rect(c);
                else if constexpr (std::is_same_v<T, FillCircle>)
                    canvas_.fill_circle(c);
                else if constexpr (std::is_same_v<T, DrawSprite>)
                    canvas_.draw_sprite(c);
                else if constexpr (std::is_same_v<T, DrawText>)
                    canvas_.draw_text(c);
                else if constexpr (std::is_same_v<T, TakeSnapshot>)
                    canvas_.take_snapshot(c);
                else
                    canvas_.draw_snapshot(c);
            },
            command);
    }
    canvas_.end_picture();
}

}  // namespace runtime
