#pragma once
// What the runtime knows of the art without loading it: each sprite's size,
// origin, frame files and collision shape; each sound's file and length;
// each font's file and size. Read from assets/sprites.json, sounds.json and
// fonts.json.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace runtime {

struct Vec2 {
    double x = 0, y = 0;
};

// In sprite pixels, measured from the image's top-left corner.
struct CollisionShape {
    enum class Type { circle, polygon } type = Type::polygon;
    Vec2 center;               // circle
    double radius = 0;         // circle
    std::vector<Vec2> points;  // convex polygon
};

struct SpriteInfo {
    std::string name;
    int width = 0, height = 0;
    Vec2 origin;
    std::vector<std::string> frames;  // file per frame, relative to the assets folder
    // Empty means the whole image rectangle.
    std::vector<CollisionShape> shapes;
};

struct SoundInfo {
    std::string name;
    std::string file;
    double seconds = 0;
};

struct FontInfo {
    std::string name;
    std::string file;
    int size = 16;
    std::string fallback;  // font for glyphs the main one lacks; may be empty
};

class AssetManifest {
public:
    // Reads the three manifest files of `dir`. Throws std::runtime_error
    // naming the file and the fault when one is missing or malformed.
    static AssetManifest load(const std::filesystem::path& dir);

    [[nodiscard]] const SpriteInfo* sprite(const std::string& name) const;
    [[nodiscard]] const SoundInfo* sound(const std::string& name) const;
    [[nodiscard]] const FontInfo* font(const std::string& name) const;

    [[nodiscard]] const std::map<std::string, SpriteInfo>& sprites() const { return sprites_; }
    [[nodiscard]] const std::map<std::string, SoundInfo>& sounds() const { return sounds_; }
    [[nodiscard]] const std::map<std::string, FontInfo>& fonts() const { return fonts_; }
    [[nodiscard]] const std::filesystem::path& dir() const { return dir_; }

    // For tests and tools that build a manifest by hand.
    void add_sprite(SpriteInfo s) { sprites_[s.name] = std::move(s); }
    void add_sound(SoundInfo s) { sounds_[s.name] = std::move(s); }
    void add_font(FontInfo f) { fonts_[f.name] = std::move(f); }

private:
    std::filesystem::path dir_;
    std::map<std::string, SpriteInfo> sprites_;
    std::map<std::string, SoundInfo> sounds_;
    std::map<std::string, FontInfo> fonts_;
};

// Where the assets are: an explicit folder, else next to the binary
// (build tree or installed data directory).
std::filesystem::path find_assets_dir(const std::filesystem::path& argv0);

}  // namespace runtime
