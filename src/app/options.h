#pragma once
// The command line.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "harness/dump_frames.h"

namespace app {

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::optional<long> frames;
    std::filesystem::path input;
    std::filesystem::path dump;
    DumpFrames dump_at;
    std::filesystem::path screenshot;
    std::optional<long> screenshot_at;
    std::optional<std::uint64_t> seed;
    std::filesystem::path data_dir;
    std::optional<double> now;  // date-time
    bool android = false;
    std::optional<std::pair<int, int>> display;
    bool fullscreen = false;
    double scale = 0;
    bool mute = false;
    std::filesystem::path assets;
    std::filesystem::path record;  // write the run as a replay
    std::filesystem::path replay;  // play a recorded run back
    bool autoplay = false;
    std::string autoplay_plan;  // what the autoplayer sets out to do; empty: a bit of everything, forever
    bool os_given = false;      // a replay brings its own platform, seed, clock and display
    std::string services_url;   // the online game services; empty: the release's, else local ones
    std::string ticket;         // a session ticket the recording starts from (its seed and clock)
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line is good
};

ParseResult parse_options(const std::vector<std::string>& args);
std::string usage_text();

}  // namespace app
