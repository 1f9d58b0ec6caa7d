/*
 * Drives the game from the page's refreshes: frame() lays out the canvas, runs the ticks the pacer
 * grants, shows the picture and updates the pointer mapping. Each tick advances the host, submits
 * its draw list and passes opened URLs and an exit request to the page. Page events go through
 * PointerInput into the host's input. Once ended_ is set, no further tick runs.
 */
#include "backends/web/web_loop.h"

#include <algorithm>

namespace runtime::web {

// layout_now() reads the four sizes, so those members have to stay declared before layout_.
WebLoop::WebLoop(Host& host, CanvasApi& canvas, Page& page, const AssetManifest& manifest, int play_w, int play_h)
    : host_(host),
      page_(page),
      renderer_(canvas, manifest),
      play_w_(play_w),
      play_h_(play_h),
      canvas_w_(play_w),
      canvas_h_(play_h),
      layout_(layout_now()) {
    input_.set_space(host_.draw_list().view, host_.draw_list().port, layout_);
}

OutputLayout WebLoop::layout_now() const {
    // The lower bound of 1 keeps a collapsed canvas of size 0 out of the fitting.
    return OutputLayout::fitted(std::max(1, canvas_w_), std::max(1, canvas_h_), play_w_, play_h_);
}

void WebLoop::tick_once() {
    host_.tick();
    // A display the game turned to is drawn for from the frame after its
    // scene change on; until then the old picture is scaled whole.
    const DrawList& list = host_.draw_list();
    play_w_ = std::max(1, list.display_w);
    play_h_ = std::max(1, list.display_h);
    layout_ = layout_now();
    renderer_.submit(list, layout_);
    for (const OpenedUrl& url : host_.take_opened_urls()) page_.open_url(url);
    // ended_ is set before the call and checked here, so the page is told once.
    if (host_.exit_requested() && !ended_) {
        ended_ = true;
        page_.exit();
    }
}

bool WebLoop::frame(double now_ms, int canvas_w, int canvas_h) {
    if (ended_) return false;
    canvas_w_ = canvas_w;
    canvas_h_ = canvas_h;
    layout_ = layout_now();
    const int frames = pacer_.frames_for(now_ms / 1000.0);
    for (int i = 0; i < frames && !ended_; ++i) tick_once();
    // Runs even when the pacer granted no tick, so a resized canvas still gets the last picture in
    // the new layout.
    renderer_.show(layout_);
    // Done after the ticks, so that presses arriving before the next refresh are mapped against
    // the view now on show.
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

// Auto-repeats queue nothing but still return true, so the page holds them back from the browser
// too.
bool WebLoop::key(bool down, std::string_view key, std::string_view code, bool repeat) {
    if (!key_for_dom(key, code)) return false;
    apply(input_.key(down, key, code, repeat));
    return true;
}

void WebLoop::display_changed(int w, int h) {
    host_.input().queue({InputEvent::Type::display, 0, static_cast<double>(w), static_cast<double>(h), Key::up});
}

void WebLoop::hidden() {
    const Translation t = input_.hidden();
    if (t.events.empty()) return;
    apply(t);
    // The tick comes after apply, so the background event and the ups are already queued when the
    // game runs.
    if (!ended_) tick_once();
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

}  // namespace runtime::web
