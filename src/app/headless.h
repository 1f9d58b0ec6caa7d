#pragma once
// Runs the game without a window or audio device, as fast as it can, with
// scripted input, state dumps and screenshots.

#include <functional>
#include <memory>
#include <string>

#include "app/frame_driver.h"
#include "app/options.h"
#include "app/state_dump.h"
#include "runtime/world.h"

namespace app {

// Draws frames off-screen; kept for the whole run so snapshots taken in one
// frame can be drawn in a later one.
class OffscreenRenderer {
public:
    virtual ~OffscreenRenderer() = default;
    // Called with every frame of the run, in order, up to the captured one.
    virtual void submit(const platform::DrawList& list) = 0;
    virtual bool save_png(const std::filesystem::path& file, std::string& error) = 0;
};

using RendererFactory = std::function<std::unique_ptr<OffscreenRenderer>(int width, int height)>;

inline constexpr long kDefaultHeadlessFrames = 600;

// Runs `options.frames` frames (or the default) through `driver`, which
// brings the scripted or autoplayed input. Returns the process exit code.
int run_headless(FrameDriver& driver, const Options& options, const GlobalDump& global,
                 const RendererFactory& make_renderer);

}  // namespace app
