#pragma once
// The frames a sprite cache has made, by key: each made once, and one that
// could not be made logged once and never tried again.

#include <map>
#include <set>
#include <string>

#include "backends/sdl/log.h"

namespace runtime::sdl {

template <class Key, class Image>
class SpriteTable {
public:
    // The image for `key`, made by `make(Image*, std::string* error)` the
    // first time it is asked for; null when it could not be made.
    template <class Make>
    const Image* get(const Key& key, const LogFn& log, Make&& make) {
        if (auto it = images_.find(key); it != images_.end()) return &it->second;
        if (failed_.count(key)) return nullptr;
        Image image;
        std::string error;
        if (!make(&image, &error)) {
            log_line(log, error);
            failed_.insert(key);
            return nullptr;
        }
        return &images_.emplace(key, image).first->second;
    }

    // Forgets the images (their pages went), not which frames failed.
    void forget_images() { images_.clear(); }
    [[nodiscard]] int size() const { return static_cast<int>(images_.size()); }

private:
    std::map<Key, Image> images_;
    std::set<Key> failed_;
};

}  // namespace runtime::sdl
