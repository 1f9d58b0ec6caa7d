#include "replay/state_hash.h"

#include <cstdio>

namespace app {

std::uint64_t fnv1a64(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::string canonical_state_text(const nlohmann::json& dump) {
    if (!dump.is_object()) return dump.dump();
    nlohmann::json copy = dump;
    copy.erase("hash");
    // What the run started as (a replay's header names it); a display
    // turned to later shows in the view, port and surface it is fitted to.
    copy.erase("os");
    copy.erase("display");
    if (auto audio = copy.find("audio"); audio != copy.end() && audio->is_object()) audio->erase("started");
    // nlohmann keeps object keys sorted, and prints each double as the
    // shortest text that reads back as exactly that double.
    return copy.dump();
}

std::string state_hash(const nlohmann::json& dump) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(fnv1a64(canonical_state_text(dump))));
    return text;
}

}  // namespace app
