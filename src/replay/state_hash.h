#pragma once
// A fingerprint of one frame's whole state, so that two runs of the game can
// be compared frame by frame: the same state always gives the same hash, on
// every machine, and any change to it almost surely a different one.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace app {

// 64-bit FNV-1a.
std::uint64_t fnv1a64(std::string_view bytes);

// The dump's compact JSON text (keys sorted) without its own "hash", without
// the sounds started since the last dump, which depend on how often a run
// was dumped rather than on the game, and without the platform ("os" and
// "display"), which a run keeps from its start.
std::string canonical_state_text(const nlohmann::json& dump);

// fnv1a64 of the canonical text, as 16 lowercase hex digits.
std::string state_hash(const nlohmann::json& dump);

}  // namespace app
