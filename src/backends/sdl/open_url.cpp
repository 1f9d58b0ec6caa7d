/*
 * Filters the requested addresses by scheme, passes web ones to the given opener or to SDL, and
 * logs refusals and failures without stopping the rest.
 */
#include "backends/sdl/open_url.h"

#include <SDL.h>

#include <cctype>

namespace runtime::sdl {
namespace {

// `prefix` must be in lower case, as only `s` is lowered.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

bool is_web_address(std::string_view url) {
    return (starts_with_nocase(url, "http://") && url.size() > 7) ||
           (starts_with_nocase(url, "https://") && url.size() > 8);
}

void open_web_pages(const std::vector<OpenedUrl>& urls, const LogFn& log, const UrlOpener& opener) {
    for (const OpenedUrl& u : urls) {
        if (!is_web_address(u.url)) {
            log_line(log, "not opening " + u.url + ": not a web address");
            continue;
        }
        // The browser decides between a new window and the current one.
        const bool opened = opener ? opener(u.url) : SDL_OpenURL(u.url.c_str()) == 0;
        // SDL's error is added only when SDL did the opening.
        if (!opened) log_line(log, "could not open " + u.url + (opener ? "" : std::string(": ") + SDL_GetError()));
    }
}

}  // namespace runtime::sdl
