#include "core/release_config.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>

namespace gyrelle {

std::string ReleaseConfig::service_id(const std::string& name) const {
    auto it = services.find(name);
    return it == services.end() ? name : it->second;
}

ReleaseConfig load_release_config(const std::filesystem::path& file) {
    ReleaseConfig c;
    std::ifstream in(file);
    if (!in) {
        std::fprintf(stderr, "gyrelle: no release configuration at %s; using the built-in values\n",
                     file.string().c_str());
        return c;
    }
    try {
        const nlohmann::json j = nlohmann::json::parse(in);
        auto text = [&](const char* key, std::string& out) {
            if (j.contains(key) && j[key].is_string()) out = j[key].get<std::string>();
        };
        text("twitter_base", c.twitter_base);
        text("facebook_sharer_base", c.facebook_sharer_base);
        text("store_page", c.store_page);
        text("twitter_account", c.twitter_account);
        text("facebook_page", c.facebook_page);
        text("facebook_share_address", c.facebook_share_address);
        text("ad_publisher_id", c.ad_publisher_id);
        text("banner_unit_id", c.banner_unit_id);
        text("maker_name", c.maker_name);
        text("music_source_name", c.music_source_name);
        if (j.contains("services") && j["services"].is_object())
            for (const auto& [k, v] : j["services"].items())
                if (v.is_string()) c.services[k] = v.get<std::string>();
    } catch (const nlohmann::json::exception& e) {
        std::fprintf(stderr, "gyrelle: the release configuration %s is malformed (%s); using the built-in values\n",
                     file.string().c_str(), e.what());
        return ReleaseConfig{};
    }
    return c;
}

ReleaseConfig& release_config() {
    static ReleaseConfig config;
    return config;
}

}  // namespace gyrelle
