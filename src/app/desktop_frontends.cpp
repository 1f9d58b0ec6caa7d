#include "app/desktop_frontends.h"

#include <memory>

#ifdef GYRELLE_ONLINE_CLIENT
#include "app/online/online_client.h"
#endif
#include "app/window_icon.h"
#include "backends/sdl/display_check.h"
#include "backends/sdl/software_canvas.h"
#include "backends/sdl/window.h"
#include "runtime/log_line.h"

namespace app {
namespace {

// The picture of the display each frame was drawn for: a phone turned in
// the run is shot at its new size, from the scene it was fitted again in.
class CanvasRenderer final : public OffscreenRenderer {
public:
    CanvasRenderer(const runtime::AssetManifest& m, int w, int h) : manifest_(m), canvas_(make(w, h)) {}
    void submit(const runtime::DrawList& list) override {
        if (list.display_w != canvas_->width() || list.display_h != canvas_->height())
            canvas_ = make(list.display_w, list.display_h);
        canvas_->submit(list);
    }
    bool save_png(const std::filesystem::path& file, std::string& error) override {
        return canvas_->save_png(file, &error);
    }
    [[nodiscard]] bool ok() const { return canvas_->ok(); }

private:
    std::unique_ptr<runtime::sdl::SoftwareCanvas> make(int w, int h) const {
        return std::make_unique<runtime::sdl::SoftwareCanvas>(w, h, manifest_, runtime::log_line);
    }

    const runtime::AssetManifest& manifest_;
    std::unique_ptr<runtime::sdl::SoftwareCanvas> canvas_;
};

}  // namespace

Frontends desktop_frontends() {
    Frontends f;
    f.make_renderer = [](const runtime::AssetManifest& manifest, int w, int h) -> std::unique_ptr<OffscreenRenderer> {
        auto r = std::make_unique<CanvasRenderer>(manifest, w, h);
        if (!r->ok()) return nullptr;  // the canvas logged why
        return r;
    };
    f.run_window = [](runtime::Host& host, const runtime::AssetManifest& manifest, const Options& o, int play_w,
                      int play_h) {
        runtime::sdl::WindowOptions window;
        window.fullscreen = o.fullscreen;
        window.scale = o.scale;
        window.mute = o.mute;
        window.play_w = play_w;
        window.play_h = play_h;
        window.app_id = GYRELLE_APP_ID;
        window.icon_png = window_icon_png();
        return runtime::sdl::run_window(host, manifest, window, runtime::log_line);
    };
    f.why_no_window = runtime::sdl::why_no_window_here;
#ifdef GYRELLE_ONLINE_CLIENT
    f.connect_online = online::connect;
#endif
    return f;
}

}  // namespace app
