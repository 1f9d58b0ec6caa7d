#pragma once
// The game's state record, which every part of the game reads and writes.
// Each world holds its own (global(world)), so worlds in one process, on
// one thread or on several, play apart. Fields keep the names the state
// dump shows them under, capitals included.

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "runtime/draw_list.h"
#include "runtime/handle.h"
#include "runtime/real.h"
#include "runtime/storage.h"
#include "runtime/world.h"

namespace gyrelle {

using runtime::Color;
using runtime::Real;

inline constexpr int kModeBird = 0;
inline constexpr int kModePlane = 1;
inline constexpr int kModeZigzag = 2;
inline constexpr int kMatchEntry = 10;  // games_played entry counting two-player matches

// Fields marked "per game" have no value before the first game starts.
struct GlobalState {
    Real jumps = 0;
    Real twoplayers = 0;
    std::array<Real, 100> games_played{};
    std::array<Real, 100> highscore{};
    Real coins = 0;
    Real ingame_coins = 0;  // per game
    Real max_radius = 228;
    Real min_radius = 64;
    Real orbitx = 240, orbity = 400;
    Real mode = kModePlane;
    Real Audio = 1;
    Real Music = 1;
    Real max_w = 480, max_h = 800;
    std::array<Color, 100> color{};
    Color color_ground{90, 144, 0};
    Color color_back = runtime::kWhite;
    std::array<Real, 3> mode_locked{1, 0, 1};
    Real wave = 0;                   // per game
    Real block_size = 24;            // per game
    std::array<int, 2> key{-1, -1};  // per game: key-region handles
    Real Ads = 1;
    std::string banner_id;
    std::optional<std::string> OurName, OurId;
    std::optional<runtime::NumberMap> data_map;  // only while a load or save point runs
    bool game_started = false;                   // whether the per-game fields hold a value yet

    [[nodiscard]] int mode_index() const { return mode.to_int(); }
};

// The state of the game `w` plays, made fresh with the world.
inline GlobalState& global(runtime::World& w) {
    return w.game_state<GlobalState>();
}
nlohmann::json dump_global(const GlobalState& g);

}  // namespace gyrelle
