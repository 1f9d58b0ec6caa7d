#pragma once
// The progress file: a map of keys to numbers. It is never kept open; every
// writer goes through a save point that loads the file afresh, replaces
// only its own keys and saves, so keys it does not own keep what the file held.

#include <initializer_list>
#include <string>
#include <vector>

#include "core/global_state.h"

namespace runtime {
class Storage;
}

namespace gyrelle {

struct ProgressKey {
    const char* name;
    double fallback;
    Real& (*field)(GlobalState&);
};

const std::vector<ProgressKey>& progress_keys();

// The key holding games played, or the best score, of a mode (0, 1, 2).
std::string games_played_key(int mode);
std::string highscore_key(int mode);

// What is wrong with a progress file's text, "" when it is good: besides
// being a JSON object, every value is a number and at least one of the
// progress keys holds one. Anything else was not written by the game.
std::string progress_fault(const std::string& text);

// Copies `data_map` into the global fields, defaults where a key is missing.
void load_data(GlobalState& g);
// Reads the progress file into `data_map` and loads it; the map is discarded after.
void load_progress(GlobalState& g, runtime::Storage& storage);
// Writes the listed keys with their current global values.
void save_point(GlobalState& g, runtime::Storage& storage, const std::vector<std::string>& keys);
// When the game may be closed or sent away: a save point for every key
// whose value in memory is not what the file holds (the gems of a run not
// over yet, a continue paid for), and nothing when all of them are.
void save_on_the_way_out(GlobalState& g, runtime::Storage& storage);

}  // namespace gyrelle
