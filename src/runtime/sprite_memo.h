#pragma once
// What the world works out about one entity's sprite many times a frame:
// the sprite behind its name, and its collision shapes and image bounds as
// placed. Each is remembered together with what it was worked out from, so
// asking again for the same thing costs a comparison instead of a search
// by name or a new placement. Every answer depends on its key alone: a
// memo that is out of date only misses, it never answers wrongly.

#include <string>
#include <vector>

#include "runtime/assets.h"
#include "runtime/collision.h"

namespace runtime {

// A sprite's name resolved in the manifest.
class SpriteLookup {
public:
    // The sprite named `name`, or null for "" and for a name the manifest
    // lacks (a miss is looked up again next time).
    const SpriteInfo* find(const AssetManifest& assets, const std::string& name) {
        if (found_ && name == name_) return found_;
        found_ = name.empty() ? nullptr : assets.sprite(name);
        name_ = found_ ? name : std::string();
        return found_;
    }

private:
    std::string name_;
    const SpriteInfo* found_ = nullptr;
};

class SpriteMemo {
public:
    SpriteLookup sprite;  // for the entity's sprite
    SpriteLookup mask;    // for the sprite that gives its shape

    // The sprite's collision shapes placed so; valid until the next call.
    const std::vector<WorldShape>& shapes(const SpriteInfo& s, const Placement& p);
    // The sprite's image rectangle placed so.
    Box bounds(const SpriteInfo& s, const Placement& p);

private:
    struct Key {
        const SpriteInfo* sprite = nullptr;
        Placement at;
        [[nodiscard]] bool same(const SpriteInfo& s, const Placement& p) const;
    };
    Key shapes_key_, bounds_key_;
    std::vector<WorldShape> shapes_;
    Box bounds_;
};

}  // namespace runtime
