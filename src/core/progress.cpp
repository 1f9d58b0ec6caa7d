#include "core/progress.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/identifiers.h"
#include "runtime/storage.h"

namespace gyrelle {

const std::vector<ProgressKey>& progress_keys() {
    static const std::vector<ProgressKey> keys = {
        {"coins", 0, [](GlobalState& g) -> Real& { return g.coins; }},
        {"highscore_bird", 0, [](GlobalState& g) -> Real& { return g.highscore[kModeBird]; }},
        {"highscore_plane", 0, [](GlobalState& g) -> Real& { return g.highscore[kModePlane]; }},
        {"highscore_zigzag", 0, [](GlobalState& g) -> Real& { return g.highscore[kModeZigzag]; }},
        {"games_played_bird", 0, [](GlobalState& g) -> Real& { return g.games_played[kModeBird]; }},
        {"games_played_plane", 0, [](GlobalState& g) -> Real& { return g.games_played[kModePlane]; }},
        {"games_played_zigzag", 0, [](GlobalState& g) -> Real& { return g.games_played[kModeZigzag]; }},
        {"games_played_twoplayers", 0, [](GlobalState& g) -> Real& { return g.games_played[kMatchEntry]; }},
        {"mode_locked_bird", 1, [](GlobalState& g) -> Real& { return g.mode_locked[kModeBird]; }},
        {"mode_locked_plane", 0, [](GlobalState& g) -> Real& { return g.mode_locked[kModePlane]; }},
        {"mode_locked_zigzag", 1, [](GlobalState& g) -> Real& { return g.mode_locked[kModeZigzag]; }},
    };
    return keys;
}

namespace {

const char* mode_suffix(int mode) {
    switch (mode) {
        case kModeBird:
            return "bird";
        case kModeZigzag:
            return "zigzag";
        default:
            return "plane";
    }
}

const ProgressKey* find_key(const std::string& name) {
    const auto& keys = progress_keys();
    auto it = std::find_if(keys.begin(), keys.end(), [&](const ProgressKey& k) { return name == k.name; });
    return it == keys.end() ? nullptr : &*it;
}

// A file missing from the folder is read through its backup by the storage,
// so a save point builds on the last good contents, never on an empty map
// while a good copy exists.
runtime::NumberMap read_map(runtime::Storage& storage) {
    return storage.load_map(kProgressFile, progress_fault);
}

}  // namespace

std::string progress_fault(const std::string& text) {
    if (std::string fault = runtime::Storage::map_fault(text); !fault.empty()) return fault;
    const nlohmann::json doc = runtime::Storage::parse_map_text(text);
    bool usable = false;
    for (const auto& [key, value] : doc.items()) {
        // null stands for a number too large to read, which is only skipped.
        if (!value.is_number() && !value.is_null()) return "the value of \"" + key + "\" is not a number";
        if (value.is_number() && find_key(key)) usable = true;
    }
    if (!usable) return "it holds none of the progress values";
    return "";
}

std::string games_played_key(int mode) {
    return std::string("games_played_") + mode_suffix(mode);
}
std::string highscore_key(int mode) {
    return std::string("highscore_") + mode_suffix(mode);
}

void load_data(GlobalState& g) {
    const runtime::NumberMap empty;
    const runtime::NumberMap& map = g.data_map ? *g.data_map : empty;
    for (const ProgressKey& k : progress_keys()) {
        auto it = map.find(k.name);
        k.field(g) = it == map.end() ? k.fallback : it->second;
    }
}

void load_progress(GlobalState& g, runtime::Storage& storage) {
    g.data_map = read_map(storage);
    load_data(g);
    g.data_map.reset();
}

void save_point(GlobalState& g, runtime::Storage& storage, const std::vector<std::string>& keys) {
    g.data_map = read_map(storage);
    for (const std::string& name : keys)
        if (const ProgressKey* k = find_key(name)) (*g.data_map)[name] = k->field(g).value();
    storage.save_map(kProgressFile, *g.data_map, progress_fault);
    g.data_map.reset();
}

void save_on_the_way_out(GlobalState& g, runtime::Storage& storage) {
    std::vector<std::string> changed;
    const runtime::NumberMap held = read_map(storage);
    for (const ProgressKey& k : progress_keys()) {
        const auto it = held.find(k.name);
        if (k.field(g).value() != (it == held.end() ? k.fallback : it->second)) changed.emplace_back(k.name);
    }
    if (!changed.empty()) save_point(g, storage, changed);
}

}  // namespace gyrelle
