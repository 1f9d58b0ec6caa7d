/*
 * Loads the sprite, sound and font manifests of one directory into an AssetManifest, and finds
 * that directory from where the program lies. Loading passes each JSON file through each_entry,
 * which hands every name and its value to a lambda that builds the record. A manifest that cannot
 * be read, or an entry of the wrong form, ends the load with a runtime_error naming the file, so
 * no half-filled manifest is returned.
 */
#include "runtime/assets.h"

#include <unistd.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "runtime/file_read.h"

namespace runtime {
namespace {

using nlohmann::json;

// Larger than this is not one of the game's manifests.
constexpr std::size_t kMaxManifestBytes = 4 * 1024 * 1024;

json read_json(const std::filesystem::path& file) {
    const FileRead read = read_regular_file(file, kMaxManifestBytes);
    // The reason is added only for a file that was found but not read; a missing one gets the
    // plain message.
    if (!read.text)
        throw std::runtime_error("cannot open asset manifest " + file.string() +
                                 (read.found ? " (" + read.problem + ")" : std::string()));
    try {
        return json::parse(*read.text);
    } catch (const json::exception& e) {
        throw std::runtime_error("asset manifest " + file.string() + " is malformed: " + e.what());
    }
}

// at() throws when a coordinate is missing, and each_entry then names the entry; elements past the
// second are ignored.
Vec2 read_point(const json& j) {
    return {j.at(0).get<double>(), j.at(1).get<double>()};
}

// A circle is [x, y, radius] and wins if both keys are present. With neither key, at("polygon")
// throws.
CollisionShape read_shape(const json& j) {
    CollisionShape s;
    if (j.contains("circle")) {
        const auto& c = j.at("circle");
        s.type = CollisionShape::Type::circle;
        s.center = {c.at(0).get<double>(), c.at(1).get<double>()};
        s.radius = c.at(2).get<double>();
    } else {
        s.type = CollisionShape::Type::polygon;
        for (const auto& p : j.at("polygon")) s.points.push_back(read_point(p));
        if (s.points.size() < 3) throw std::runtime_error("a collision polygon needs three points");
    }
    return s;
}

// Both catches are needed: json::exception does not derive from runtime_error, which the lambdas
// throw for their own checks. Each is rethrown as a runtime_error with the entry's name added.
template <class F>
void each_entry(const std::filesystem::path& file, F&& read) {
    const json doc = read_json(file);
    if (!doc.is_object()) throw std::runtime_error("asset manifest " + file.string() + " is not an object");
    for (const auto& [name, entry] : doc.items()) {
        try {
            read(name, entry);
        } catch (const json::exception& e) {
            throw std::runtime_error("asset manifest " + file.string() + ", entry " + name + ": " + e.what());
        } catch (const std::runtime_error& e) {
            throw std::runtime_error("asset manifest " + file.string() + ", entry " + name + ": " + e.what());
        }
    }
}

}  // namespace

AssetManifest AssetManifest::load(const std::filesystem::path& dir) {
    AssetManifest m;
    m.dir_ = dir;
    each_entry(dir / "sprites.json", [&](const std::string& name, const json& e) {
        SpriteInfo s;
        s.name = name;
        s.width = e.at("size").at(0).get<int>();
        s.height = e.at("size").at(1).get<int>();
        s.origin = read_point(e.at("origin"));
        for (const auto& f : e.at("frames")) s.frames.push_back(f.get<std::string>());
        if (s.frames.empty()) throw std::runtime_error("a sprite needs at least one frame");
        // Collision shapes are optional; without the key the sprite simply has none.
        if (e.contains("collision"))
            for (const auto& c : e.at("collision")) s.shapes.push_back(read_shape(c));
        m.add_sprite(std::move(s));
    });
    each_entry(dir / "sounds.json", [&](const std::string& name, const json& e) {
        m.add_sound({name, e.at("file").get<std::string>(), e.at("seconds").get<double>()});
    });
    each_entry(dir / "fonts.json", [&](const std::string& name, const json& e) {
        FontInfo f{name, e.at("file").get<std::string>(), e.at("size").get<int>(), {}};
        if (e.contains("fallback")) f.fallback = e.at("fallback").get<std::string>();
        m.add_font(std::move(f));
    });
    return m;
}

// The pointer leads into the manifest's own storage, so it must not outlive the manifest. Null
// means the name is unknown; sound and font lookups work the same way.
const SpriteInfo* AssetManifest::sprite(const std::string& name) const {
    auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : &it->second;
}

const SoundInfo* AssetManifest::sound(const std::string& name) const {
    auto it = sounds_.find(name);
    return it == sounds_.end() ? nullptr : &it->second;
}

const FontInfo* AssetManifest::font(const std::string& name) const {
    auto it = fonts_.find(name);
    return it == fonts_.end() ? nullptr : &it->second;
}

std::filesystem::path find_assets_dir(const std::filesystem::path& argv0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The link gives the program's real path whatever the working directory; argv0 serves only
    // when it cannot be read. For /opt/x/bin/app the search tries /opt/x/bin/assets first, then
    // the directory under /opt/x/share.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(argv0, ec);
    const fs::path bin_dir = exe.parent_path();
    // Installed: <prefix>/bin/gyrelle with <prefix>/share/gyrelle/assets.
    // Build tree: the source tree's assets, recorded at configure time.
    for (const fs::path& candidate : {bin_dir / "assets", bin_dir.parent_path() / "share" / "gyrelle" / "assets"}) {
        // A directory counts only if it holds sprites.json. Passing ec makes a failed check count
        // as absent instead of throwing.
        if (fs::exists(candidate / "sprites.json", ec)) return candidate;
    }
    // An empty path tells the caller that neither place had the assets.
    return {};
}

}  // namespace runtime
