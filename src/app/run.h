#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/online_services.h"
#include "app/options.h"
#include "harness/headless.h"
#include "runtime/assets.h"
#include "runtime/host.h"

namespace app {

// What a build can show the game on. The desktop has both; the headless
// build for node (which replays recordings in the browser's arithmetic)
// has neither, and says so when asked for a window or a picture.
struct Frontends {
    // An off-screen picture for --screenshot, or nullptr after reporting why.
    std::function<std::unique_ptr<OffscreenRenderer>(const runtime::AssetManifest&, int width, int height)>
        make_renderer;
    // Runs the game in a window until it closes; returns the exit code.
    std::function<int(runtime::Host&, const runtime::AssetManifest&, const Options&, int play_w, int play_h)>
        run_window;
    // Empty when a window would be seen; else why not, asked before anything
    // is read or written, so that a game nobody could see never starts.
    std::function<std::string()> why_no_window;
    // The online game services at a URL, keeping their files in a data folder.
    std::function<std::unique_ptr<OnlineServices>(const std::string& url, const std::filesystem::path& data_dir)>
        connect_online;
};

// The whole program behind main: returns the exit code.
int run(const std::string& argv0, const std::vector<std::string>& args, const Frontends& frontends);

}  // namespace app
