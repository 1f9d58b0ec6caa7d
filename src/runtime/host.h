#pragma once
// The contract between the runtime and a backend (window, browser or
// headless): the backend calls tick() once per 60 Hz logic frame, renders
// draw_list(), feeds input(), and plays what audio() asks for.

#include <string>
#include <vector>

#include "runtime/audio.h"
#include "runtime/draw_list.h"
#include "runtime/input.h"

namespace runtime {

inline constexpr int kFrameRate = 60;

struct OpenedUrl {
    std::string url;
    std::string target;  // "" for the same window, "_blank" for a new one
};

class Host {
public:
    virtual ~Host() = default;
    virtual void tick() = 0;
    [[nodiscard]] virtual const DrawList& draw_list() const = 0;
    virtual Input& input() = 0;
    virtual Audio& audio() = 0;
    [[nodiscard]] virtual bool exit_requested() const = 0;
    // Web pages the game asked to open since the last call.
    virtual std::vector<OpenedUrl> take_opened_urls() = 0;
};

}  // namespace runtime
