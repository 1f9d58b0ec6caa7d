#include "app/headless.h"

#include <fstream>
#include <string>

#include "runtime/log_line.h"

namespace app {

int run_headless(FrameDriver& driver, const Options& options, const GlobalDump& global,
                 const RendererFactory& make_renderer) {
    platform::World& world = driver.world();
    const long last = options.frames.value_or(kDefaultHeadlessFrames);

    std::ofstream dump;
    if (!options.dump.empty()) {
        dump.open(options.dump, std::ios::trunc);
        if (!dump) {
            platform::log_line("cannot write the dump file " + options.dump.string());
            return 1;
        }
    }

    std::unique_ptr<OffscreenRenderer> renderer;
    const long shot_frame = options.screenshot_at.value_or(last);
    if (!options.screenshot.empty()) {
        if (shot_frame > last) {
            platform::log_line("--screenshot-at " + std::to_string(shot_frame) + " lies after the last frame " +
                               std::to_string(last));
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
            platform::log_line("cannot write the screenshot " + options.screenshot.string() + ": " + error);
            return 1;
        }
    }
    if (dump.is_open() && !dump.flush()) {
        platform::log_line("writing the dump file " + options.dump.string() + " failed");
        return 1;
    }
    return 0;
}

}  // namespace app
