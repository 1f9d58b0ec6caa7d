/*
 * Translates the command line's options into a HeadlessPlan, filling in the default frame count,
 * and runs the harness with a callback that ticks the driver.
 */
#include "app/headless_run.h"

namespace app {

int run_headless(FrameDriver& driver, const Options& options, const GlobalDump& global,
                 const RendererFactory& make_renderer) {
    HeadlessPlan plan;
    plan.frames = options.frames.value_or(kDefaultHeadlessFrames);
    plan.dump = options.dump;
    plan.dump_at = options.dump_at;
    plan.screenshot = options.screenshot;
    plan.screenshot_at = options.screenshot_at;
    // This picks the overload that takes a world and a plan, so it is no recursion.
    return run_headless(
        driver.world(), [&driver] { driver.tick(); }, plan, global, make_renderer);
}

}  // namespace app
