#pragma once
// Runs the game without a window or audio device, as fast as it can, with
// scripted input, state dumps and screenshots.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "harness/dump_frames.h"
#include "harness/state_dump.h"
#include "runtime/world.h"

namespace app {

// Draws frames off-screen; kept for the whole run so snapshots taken in one
// frame can be drawn in a later one.
class OffscreenRenderer {
public:
    virtual ~OffscreenRenderer() = default;
    // Called with every frame of the run, in order, up to the captured one.
    virtual void submit(const runtime::DrawList& list) = 0;
    virtual bool save_png(const std::filesystem::path& file, std::string& error) = 0;
};

using RendererFactory = std::function<std::unique_ptr<OffscreenRenderer>(int width, int height)>;

inline constexpr long kDefaultHeadlessFrames = 600;

// What a headless run does besides playing: how far, and what it writes.
struct HeadlessPlan {
    long frames = kDefaultHeadlessFrames;
    std::filesystem::path dump;  // empty: no dump
    DumpFrames dump_at;
    std::filesystem::path screenshot;   // empty: no picture
    std::optional<long> screenshot_at;  // the last frame when not given
};

// Runs `world` to `plan.frames`, each frame by `tick`, which brings the
// frame's scripted or autoplayed input. Returns the process exit code.
int run_headless(runtime::World& world, const std::function<void()>& tick, const HeadlessPlan& plan,
                 const GlobalDump& global, const RendererFactory& make_renderer);

}  // namespace app
