#pragma once
// Desktop fullscreen that also works without a window manager. SDL only asks
// the window manager to go fullscreen and back; with none running the X
// window keeps its size while SDL reports the display's, so the picture is
// laid out for a surface it does not have and lands off centre, and it stays
// so after leaving. Resizing the window ourselves keeps SDL's size and the
// real one equal with or without a window manager.

struct SDL_Window;

namespace runtime::sdl {

class FullscreenSwitch {
public:
    // `fullscreen`: whether the window was created fullscreen; `windowed_w`,
    // `windowed_h`: the size it takes when leaving fullscreen until it has
    // been windowed once.
    FullscreenSwitch(bool fullscreen, int windowed_w, int windowed_h)
        : fullscreen_(fullscreen), windowed_w_(windowed_w), windowed_h_(windowed_h) {}

    void toggle(SDL_Window* window);
    [[nodiscard]] bool fullscreen() const { return fullscreen_; }

private:
    bool fullscreen_;
    int windowed_w_, windowed_h_;
};

}  // namespace runtime::sdl
