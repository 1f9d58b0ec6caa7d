#include "app/platform_config.h"

namespace app {

void apply_platform(const Options& options, runtime::WorldConfig& config) {
    config.os = options.android ? runtime::Os::android : runtime::Os::desktop;
    if (options.display) {
        config.display_w = options.display->first;
        config.display_h = options.display->second;
    }
}

}  // namespace app
