/*
 * Drives a world through a set number of frames with nothing on screen. The tick callback advances
 * the game, while a hook run after each draw end writes the chosen dump lines and feeds the
 * off-screen renderer. Once the loop ends, the picture is saved and the dump flushed.
 */
#include "harness/headless.h"

#include <fstream>
#include <string>

#include "runtime/log_line.h"

namespace app {

int run_headless(runtime::World& world, const std::function<void()>& tick, const HeadlessPlan& plan,
                 const GlobalDump& global, const RendererFactory& make_renderer) {
    const long last = plan.frames;

    std::ofstream dump;
    if (!plan.dump.empty()) {
        dump.open(plan.dump, std::ios::trunc);
        if (!dump) {
            runtime::log_line("cannot write the dump file " + plan.dump.string());
            return 1;
        }
    }

    std::unique_ptr<OffscreenRenderer> renderer;
    const long shot_frame = plan.screenshot_at.value_or(last);
    if (!plan.screenshot.empty()) {
        // With 600 frames and a shot at 700 this ends in code 2, where file and renderer failures
        // give 1.
        if (shot_frame > last) {
            runtime::log_line("--screenshot-at " + std::to_string(shot_frame) + " lies after the last frame " +
                              std::to_string(last));
            return 2;
        }
        renderer = make_renderer(world.display_width(), world.display_height());
        if (!renderer) return 1;
    }
    // Without a picture to take, the draw events still run (a pause is
    // taken in draw end) but nothing needs what they draw.
    world.draw().set_recording(renderer != nullptr);

    world.after_draw_end = [&](runtime::World& w) {
        const long f = w.frame();
        const bool final_frame = f == last || w.exit_requested();
        if (dump.is_open() && plan.dump_at.wants(f, final_frame)) dump << dump_state(w, global).dump() << '\n';
        // Submitting stops at the shot frame, so the last list the renderer gets is the one to
        // save.
        if (renderer && f <= shot_frame) renderer->submit(w.draw_list());
    };

    while (world.frame() < last) {
        tick();
        if (world.exit_requested()) break;
    }
    // The hook refers to this function's locals, so it must be gone before they are.
    world.after_draw_end = nullptr;

    if (renderer) {
        std::string error;
        if (!renderer->save_png(plan.screenshot, error)) {
            runtime::log_line("cannot write the screenshot " + plan.screenshot.string() + ": " + error);
            return 1;
        }
    }
    // A stream keeps its failed state, so this check also catches a write that failed during the
    // run.
    if (dump.is_open() && !dump.flush()) {
        runtime::log_line("writing the dump file " + plan.dump.string() + " failed");
        return 1;
    }
    return 0;
}

}  // namespace app
