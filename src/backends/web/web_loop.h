#pragma once
// The browser's frame loop: the page calls frame() from every
// requestAnimationFrame with the canvas size; logic runs at exactly 60 Hz
// whatever the display's refresh (up to two frames a refresh), and the
// newest picture is painted.
// Page events come in between frames and are queued for the next one.

#include <string_view>

#include "backends/web/pointer_input.h"
#include "backends/web/web_renderer.h"
#include "runtime/frame_pacer.h"
#include "runtime/host.h"

namespace runtime::web {

// What the loop needs from the page besides the canvas.
class Page {
public:
    virtual ~Page() = default;
    virtual void open_url(const OpenedUrl& url) = 0;
    // The game asked to end; called once.
    virtual void exit() = 0;
};

class WebLoop {
public:
    // `play_w` x `play_h`: the display the game draws for at first; later
    // it is whichever display each frame was drawn for.
    WebLoop(Host& host, CanvasApi& canvas, Page& page, const AssetManifest& manifest, int play_w, int play_h);

    // `now_ms` is the refresh's timestamp. Returns false once the game has ended.
    bool frame(double now_ms, int canvas_w, int canvas_h);

    void pointer_down(long id, PointerKind kind, int button, double x, double y);
    void pointer_move(long id, PointerKind kind, double x, double y);
    void pointer_up(long id, PointerKind kind, double x, double y);
    // True when the key means something to the game (the page then keeps it from the browser).
    bool key(bool down, std::string_view key, std::string_view code, bool repeat);
    // The page settled at a new size, in canvas pixels: the display the
    // game may fit itself to from its next scene on.
    void display_changed(int w, int h);

    // The page was hidden: the app is paused by the system. One logic frame
    // runs at once so the game can react (pause, save) before the page freezes.
    void hidden();
    void shown();
    void blurred();

    [[nodiscard]] bool ended() const { return ended_; }
    [[nodiscard]] const WebRenderer& renderer() const { return renderer_; }

private:
    void tick_once();
    void apply(const Translation& t);
    // The canvas as last measured, showing the display of the latest frame.
    [[nodiscard]] OutputLayout layout_now() const;

    Host& host_;
    Page& page_;
    WebRenderer renderer_;
    PointerInput input_;
    // One catch-up frame a refresh at most: a browser that cannot keep up
    // (a slow phone) would spend each refresh catching up on the last one,
    // and fall further behind. The game then runs slower instead.
    FramePacer pacer_{FramePacer::Options{.max_catch_up = 2}};
    int play_w_, play_h_;  // the display the latest frame was drawn for
    int canvas_w_, canvas_h_;
    OutputLayout layout_;
    bool ended_ = false;
};

}  // namespace runtime::web
