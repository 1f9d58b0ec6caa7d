/*
 * Flattens the state record into one JSON object for a dump. Numbers go out as plain values,
 * colours as arrays of red, green and blue, and the fixed arrays with all their entries, used or
 * not. Whatever has no value at the moment is written as null, so the set of keys stays the same
 * in every dump.
 */
#include "core/global_state.h"

#include <nlohmann/json.hpp>

namespace gyrelle {
namespace {

nlohmann::json colour(const Color& c) {
    return {c.r, c.g, c.b};
}

template <std::size_t N>
nlohmann::json reals(const std::array<Real, N>& a) {
    nlohmann::json out = nlohmann::json::array();
    for (const Real& r : a) out.push_back(r.value());
    return out;
}

}  // namespace

nlohmann::json dump_global(const GlobalState& g) {
    using nlohmann::json;
    // Hides the defaults until the first game has started: block_size holds 24 from the beginning
    // but is dumped as null until then.
    auto per_game = [&](json value) { return g.game_started ? std::move(value) : json(nullptr); };
    auto text = [](const std::optional<std::string>& s) { return s ? json(*s) : json(nullptr); };
    json colours = json::array();
    for (const Color& c : g.color) colours.push_back(colour(c));
    // Stays null unless a map is present, which keeps "no map" apart from a map with nothing in
    // it.
    json data_map = nullptr;
    if (g.data_map) data_map = *g.data_map;
    // The library builds an object here because each inner list is a pair that begins with a
    // string; a single entry of another shape would turn the whole dump into an array.
    return {{"jumps", g.jumps.value()},
            {"twoplayers", g.twoplayers.value()},
            {"games_played", reals(g.games_played)},
            {"highscore", reals(g.highscore)},
            {"coins", g.coins.value()},
            {"ingame_coins", per_game(g.ingame_coins.value())},
            {"max_radius", g.max_radius.value()},
            {"min_radius", g.min_radius.value()},
            {"orbitx", g.orbitx.value()},
            {"orbity", g.orbity.value()},
            {"mode", g.mode.value()},
            {"Audio", g.Audio.value()},
            {"Music", g.Music.value()},
            {"max_w", g.max_w.value()},
            {"max_h", g.max_h.value()},
            {"color", colours},
            {"color_ground", colour(g.color_ground)},
            {"color_back", colour(g.color_back)},
            {"mode_locked", reals(g.mode_locked)},
            {"wave", per_game(g.wave.value())},
            {"block_size", per_game(g.block_size.value())},
            {"key", per_game(g.key)},
            {"Ads", g.Ads.value()},
            {"banner_id", g.banner_id},
            {"OurName", text(g.OurName)},
            {"OurId", text(g.OurId)},
            {"data_map", data_map}};
}

}  // namespace gyrelle
