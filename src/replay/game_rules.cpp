#include "replay/game_rules.h"

#include <cstdio>

#include "replay/state_hash.h"
#include "runtime/file_read.h"

#ifndef GYRELLE_VERSION
#define GYRELLE_VERSION "dev"
#endif

namespace app {

std::string game_version() {
    return GYRELLE_VERSION;
}

std::string rules_digest(const std::filesystem::path& assets_dir) {
    std::string all;
    for (const char* name : {"sprites.json", "sounds.json", "fonts.json", "config.json"}) {
        const runtime::FileRead r = runtime::read_regular_file(assets_dir / name, 16 * 1024 * 1024);
        all += std::string(name) + "\n" + std::to_string(r.text ? r.text->size() : 0) + "\n" + r.text.value_or("");
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(fnv1a64(all)));
    return text;
}

}  // namespace app
