#pragma once
// The app's name for the one way the program reports an error line
// (runtime/log_line.h), for code written against app::log_line.

#include "runtime/log_line.h"

namespace app {

using platform::log_line;

}  // namespace app
