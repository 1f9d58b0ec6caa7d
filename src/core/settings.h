#pragma once
// The player's switches in the settings file: written at every flip, read at start-up.

#include <string>

#include "runtime/real.h"

namespace platform {
class Storage;
}

namespace gyrelle {

void write_setting(platform::Storage& storage, const std::string& key, platform::Real value);

}  // namespace gyrelle
