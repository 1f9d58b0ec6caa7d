#include "core/settings.h"

#include "core/identifiers.h"
#include "runtime/ini_file.h"

namespace gyrelle {

void write_setting(runtime::Storage& storage, const std::string& key, runtime::Real value) {
    runtime::IniFile file(storage, kSettingsFile, "settings");
    file.write_real("settings", key, value.value());
    file.close();
}

}  // namespace gyrelle
