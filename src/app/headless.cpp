#include "app/headless.h"

#include <cstdio>
#include <fstream>

namespace app {

int run_headless(FrameDriver& driver, const Options& options, const GlobalDump& global,
                 const RendererFactory& make_renderer) {
    platform::World& world = driver.world();
    const long last = options.frames.value_or(kDefaultHeadlessFrames);

    std::ofstream dump;
    if (!options.dump.empty()) {
        dump.open(options.dump, std::ios::trunc);
        if (!dump) {
            std::fprintf(stderr, "gyrelle: cannot write the dump file %s\n", options.dump.string().c_str());
            return 1;
        }
    }

    std::unique_ptr<OffscreenRenderer> renderer;
    const long shot_frame = options.screenshot_at.value_or(last);
    if (!options.screenshot.empty()) {
        if (shot_frame > last) {
            std::fprintf(stderr, "gyrelle: --screenshot-at %ld lies after the last frame %ld\n", shot_frame, last);
            return 2;
        }
        renderer = make_renderer(world.display_width(), world.display_height());
        if (!renderer) return 1;
    }
    // Without a picture to take, the draw events still run (a pause is
    // taken in draw end) but nothing needs what they draw.
    world.draw().set_recording(renderer != nullptr);

    world.after_draw_end = [&](platform::World& w) {
        const long f = w.frame();
        const bool final_frame = f == last || w.exit_requested();
        if (dump.is_open() && options.dump_at.wants(f, final_frame)) dump << dump_state(w, global).dump() << '\n';
        if (renderer && f <= shot_frame) renderer->submit(w.draw_list());
    };

    while (world.frame() < last) {
        driver.tick();
        if (world.exit_requested()) break;
    }
    world.after_draw_end = nullptr;

    if (renderer) {
        std::string error;
        if (!renderer->save_png(options.screenshot, error)) {
            std::fprintf(stderr, "gyrelle: cannot write the screenshot %s: %s\n", options.screenshot.string().c_str(),
                         error.c_str());
            return 1;
        }
    }
    if (dump.is_open() && !dump.flush()) {
        std::fprintf(stderr, "gyrelle: writing the dump file %s failed\n", options.dump.string().c_str());
        return 1;
    }
    return 0;
}

}  // namespace app
