#pragma once
// Which frames a headless run writes to its state dump.

#include <algorithm>
#include <vector>

namespace app {

struct DumpFrames {
    bool every = false;
    bool end = false;  // the run's last frame, however it ends
    std::vector<long> frames;
    [[nodiscard]] bool wants(long frame, bool last) const {
        return every || (end && last) || std::find(frames.begin(), frames.end(), frame) != frames.end();
    }
};

}  // namespace app
