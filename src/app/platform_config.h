#pragma once
// The platform a run behaves as, taken from the command line (--os and
// --display). The desktop and the page both come through here, so a phone's
// browser runs the very start-up that `--os android --display WxH` runs.

#include "app/options.h"
#include "runtime/world.h"

namespace app {

void apply_platform(const Options& options, runtime::WorldConfig& config);

}  // namespace app
