#pragma once
// The player's switches in the settings file: written at every flip, read at start-up.

#include <string>

#include "runtime/real.h"

namespace runtime {
class Storage;
}

namespace gyrelle {

void write_setting(runtime::Storage& storage, const std::string& key, runtime::Real value);

}  // namespace gyrelle
