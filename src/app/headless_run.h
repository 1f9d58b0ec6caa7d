#pragma once
// The command line's headless run: the harness over the session's frame driver.

#include "app/frame_driver.h"
#include "app/options.h"
#include "harness/headless.h"

namespace app {

// Runs `options.frames` frames (or the default) through `driver`, which
// brings the scripted or autoplayed input. Returns the process exit code.
int run_headless(FrameDriver& driver, const Options& options, const GlobalDump& global,
                 const RendererFactory& make_renderer);

}  // namespace app
