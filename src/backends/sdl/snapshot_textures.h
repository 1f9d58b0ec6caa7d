#pragma once
// Snapshots of the kept picture as textures of the renderer: taken in one
// frame, drawn in later ones until the game releases them. Also the kept
// picture's own texture, which snapshots copy from.

#include <map>

#include "runtime/assets.h"
#include "runtime/draw_list.h"
#include "runtime/screen_mapping.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace runtime::sdl {

// A texture SDL can draw into, w x h (at least 1 x 1), scaled smoothly; null when it cannot be made.
SDL_Texture* make_target(SDL_Renderer* renderer, int w, int h);

// The kept picture's texture, made again whenever the picture's size changes.
class PictureTexture {
public:
    explicit PictureTexture(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~PictureTexture() { drop(); }
    PictureTexture(const PictureTexture&) = delete;
    PictureTexture& operator=(const PictureTexture&) = delete;

    // False when the texture cannot be made.
    bool ensure(int w, int h);
    void drop();

    [[nodiscard]] SDL_Texture* texture() const { return texture_; }
    [[nodiscard]] int width() const { return w_; }
    [[nodiscard]] int height() const { return h_; }

private:
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    int w_ = 0, h_ = 0;
};

class SnapshotTextures {
public:
    explicit SnapshotTextures(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~SnapshotTextures();
    SnapshotTextures(const SnapshotTextures&) = delete;
    SnapshotTextures& operator=(const SnapshotTextures&) = delete;

    // Replaces snapshot `id` with the `wanted` pixels of `picture`, the
    // parts outside it clear; `size` is its size in scene units. True when
    // a texture was made, which leaves the renderer drawing into it: the
    // caller aims the renderer back at its own target.
    bool take(int id, const RectI& wanted, Vec2 size, const PictureTexture& picture);
    void draw(const ScreenMapping& map, const DrawSnapshot& c);
    void release(int id);
    // The ids stay known (drawing them shows nothing) until the game releases them.
    void drop_textures();

    [[nodiscard]] int count() const { return static_cast<int>(snapshots_.size()); }

private:
    struct Snapshot {
        SDL_Texture* texture = nullptr;
        double w = 0, h = 0;  // scene units
    };

    SDL_Renderer* renderer_;
    std::map<int, Snapshot> snapshots_;
};

}  // namespace runtime::sdl
