#pragma once
// The game's icon as a PNG file's bytes, for the desktop window's title bar
// and task switcher (the desktop entry's icon is the installed one).

#include <string_view>

namespace app {

std::string_view window_icon_png();

}  // namespace app
