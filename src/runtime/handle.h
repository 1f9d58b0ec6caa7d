#pragma once
// Entities refer to each other by handle: a slot index plus the generation of
// that slot, so a handle to a removed entity reads as gone instead of
// pointing at whatever reuses the slot.

#include <cstdint>

namespace runtime {

struct EntityId {
    std::uint32_t index = UINT32_MAX;
    std::uint32_t generation = 0;
    [[nodiscard]] bool is_null() const { return index == UINT32_MAX; }
    friend bool operator==(const EntityId&, const EntityId&) = default;
};

inline constexpr EntityId kNoEntity{};

}  // namespace runtime
