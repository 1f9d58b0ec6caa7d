#include "platform/web/web_loop.h"

#include <algorithm>

namespace platform::web {

WebLoop::WebLoop(Host& host, CanvasApi& canvas, Page& page, const AssetManifest& manifest, int play_w, int play_h)
    : host_(host),
      page_(page),
      renderer_(canvas, manifest),
      play_w_(play_w),
      play_h_(play_h),
      layout_(OutputLayout::fitted(play_w, play_h, play_w, play_h)) {
    input_.set_space(host_.draw_list().view, host_.draw_list().port, layout_);
}

OutputLayout WebLoop::layout_for(int canvas_w, int canvas_h) const {
    return OutputLayout::fitted(std::max(1, canvas_w), std::max(1, canvas_h), play_w_, play_h_);
}

void WebLoop::tick_once(const OutputLayout& layout) {
    host_.tick();
    renderer_.submit(host_.draw_list(), layout);
    for (const OpenedUrl& url : host_.take_opened_urls()) page_.open_url(url);
    if (host_.exit_requested() && !ended_) {
        ended_ = true;
        page_.exit();
    }
}

bool WebLoop::frame(double now_ms, int canvas_w, int canvas_h) {
    if (ended_) return false;
    layout_ = layout_for(canvas_w, canvas_h);
    const int frames = pacer_.frames_for(now_ms / 1000.0);
    for (int i = 0; i < frames && !ended_; ++i) tick_once(layout_);
    renderer_.show(layout_);
    input_.set_space(host_.draw_list().view, host_.draw_list().port, layout_);
    return !ended_;
}

void WebLoop::apply(const Translation& t) {
    PointerInput::apply(t, host_.input());
}

void WebLoop::pointer_down(long id, PointerKind kind, int button, double x, double y) {
    apply(input_.pointer_down(id, kind, button, x, y));
}

void WebLoop::pointer_move(long id, PointerKind kind, double x, double y) {
    apply(input_.pointer_move(id, kind, x, y));
}

void WebLoop::pointer_up(long id, PointerKind kind, double x, double y) {
    apply(input_.pointer_up(id, kind, x, y));
}

bool WebLoop::key(bool down, std::string_view key, std::string_view code, bool repeat) {
    if (!key_for_dom(key, code)) return false;
    apply(input_.key(down, key, code, repeat));
    return true;
}

void WebLoop::hidden() {
    const Translation t = input_.hidden();
    if (t.events.empty()) return;
    apply(t);
    if (!ended_) tick_once(layout_);
    // Time stands still while hidden; the first refresh after starts afresh.
    pacer_.reset();
}

void WebLoop::shown() {
    input_.shown();
    pacer_.reset();
}

void WebLoop::blurred() {
    apply(input_.blurred());
}

}  // namespace platform::web
