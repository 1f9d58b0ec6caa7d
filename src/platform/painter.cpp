#include "platform/painter.h"

#include <algorithm>
#include <type_traits>
#include <variant>

namespace platform {

void Painter::submit(const DrawList& list, const OutputLayout& out) {
    // Released during the frame's logic, before its drawing.
    for (int id : list.released_snapshots) {
        if (has_pending_ && draws_snapshot(pending_, id)) flush();
        canvas_.release_snapshot(id);
    }
    layers_ = list.layers;
    layers_out_ = out;
    if (!list.drawn) return;
    pending_ = list;
    pending_out_ = out;
    has_pending_ = true;
    if (takes_snapshot(list)) flush();
}

void Painter::flush() {
    if (!has_pending_) return;
    has_pending_ = false;
    draw(pending_, pending_out_);
}

void Painter::show() {
    flush();
    canvas_.show(layers_, layers_out_);
}

void Painter::draw(const DrawList& list, const OutputLayout& out) {
    if (!canvas_.begin_picture(list, out)) return;
    ++frames_drawn_;
    for (const DrawCommand& command : list.commands) {
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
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

}  // namespace platform
