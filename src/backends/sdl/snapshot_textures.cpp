/*
 * Keeps copies of parts of the kept picture as textures under an id, and draws them back at their
 * size in scene units. PictureTexture owns the source; take() copies from it with the renderer's
 * target switched, and draw() looks the copy up by id. Each texture belongs to its table entry and
 * is destroyed with it.
 */
#include "backends/sdl/snapshot_textures.h"

#include <SDL.h>

#include <algorithm>

#include "runtime/canvas_geometry.h"

namespace runtime::sdl {

SDL_Texture* make_target(SDL_Renderer* renderer, int w, int h) {
    SDL_Texture* t =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, std::max(1, w), std::max(1, h));
    if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

bool PictureTexture::ensure(int w, int h) {
    // A failed attempt leaves texture_ null, so the next call tries again even at the same size.
    if (texture_ && w_ == w && h_ == h) return true;
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = make_target(renderer_, w, h);
    w_ = w;
    h_ = h;
    return texture_ != nullptr;
}

void PictureTexture::drop() {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    w_ = h_ = 0;
}

SnapshotTextures::~SnapshotTextures() {
    for (auto& [id, s] : snapshots_)
        if (s.texture) SDL_DestroyTexture(s.texture);
}

bool SnapshotTextures::take(int id, const RectI& wanted, Vec2 size, const PictureTexture& picture) {
    release(id);
    const RectI area = intersect(wanted, {0, 0, picture.width(), picture.height()});
    // The entry is stored before the checks, so a failed take still leaves the id known, without a
    // texture, and draw() skips it.
    Snapshot& snap = snapshots_[id] = {nullptr, size.x, size.y};
    if (area.w <= 0 || area.h <= 0 || wanted.w <= 0 || wanted.h <= 0) return false;
    snap.texture = make_target(renderer_, wanted.w, wanted.h);
    if (!snap.texture) return false;
    SDL_SetRenderTarget(renderer_, snap.texture);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    const SDL_Rect src{area.x, area.y, area.w, area.h};
    // With wanted.x = -10 and area.x = 0, the copy starts at column 10 and the first ten columns
    // stay clear.
    const SDL_Rect dst{area.x - wanted.x, area.y - wanted.y, area.w, area.h};
    // Copies alpha as it is instead of blending it over the cleared target.
    SDL_SetTextureBlendMode(picture.texture(), SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer_, picture.texture(), &src, &dst);
    SDL_SetTextureBlendMode(snap.texture, SDL_BLENDMODE_BLEND);
    return true;
}

void SnapshotTextures::draw(const ScreenMapping& map, const DrawSnapshot& c) {
    auto it = snapshots_.find(c.id);
    if (it == snapshots_.end() || !it->second.texture) return;
    const Vec2 a = map.to_output(c.x, c.y), b = map.to_output(c.x + it->second.w, c.y + it->second.h);
    const SDL_FRect dst{static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x - a.x),
                        static_cast<float>(b.y - a.y)};
    SDL_RenderCopyF(renderer_, it->second.texture, nullptr, &dst);
}

void SnapshotTextures::release(int id) {
    auto it = snapshots_.find(id);
    if (it == snapshots_.end()) return;
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    snapshots_.erase(it);
}

void SnapshotTextures::drop_textures() {
    for (auto& [id, s] : snapshots_) {
        if (s.texture) SDL_DestroyTexture(s.texture);
        s.texture = nullptr;
    }
}

}  // namespace runtime::sdl
