#pragma once

#include "app/run.h"

namespace app {

// The SDL window and the software canvas behind --screenshot.
Frontends desktop_frontends();

}  // namespace app
