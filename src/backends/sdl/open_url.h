#pragma once
// Opening the web pages the game asks for (share, follow, rate). Only web
// addresses go to the system's browser: anything else could start an
// arbitrary handler on the player's machine.

#include <functional>
#include <string_view>
#include <vector>

#include "backends/sdl/log.h"
#include "runtime/host.h"

namespace runtime::sdl {

// http:// or https://, in any letter case.
bool is_web_address(std::string_view url);

using UrlOpener = std::function<bool(const std::string&)>;  // true when it opened

// Opens each web address with `opener` (the system browser when empty) and
// logs the others, and any that failed to open.
void open_web_pages(const std::vector<OpenedUrl>& urls, const LogFn& log, const UrlOpener& opener = {});

}  // namespace runtime::sdl
