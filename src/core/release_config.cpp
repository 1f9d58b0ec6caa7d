#include "core/release_config.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "runtime/file_read.h"
#include "runtime/log_line.h"

namespace gyrelle {

std::string ReleaseConfig::service_id(const std::string& name) const {
    auto it = services.find(name);
    return it == services.end() ? name : it->second;
}

std::vector<ServiceDetail> default_service_details() {
    return {
        {"LB_BIRD", "Bird", 0},
        {"LB_PLANE", "Plane", 0},
        {"LB_ZIGZAG", "Zigzag", 0},
        {"LB_EXTRA", "Hall of fame", 0},
        {"ACH_GAMES_A", "Play 10 games", 10},
        {"ACH_GAMES_B", "Play 50 games", 50},
        {"ACH_GAMES_C", "Play 100 games", 100},
        {"ACH_GAMES_D", "Play 250 games", 250},
        {"ACH_GAMES_E", "Play 500 games", 500},
        {"ACH_SCORE_50", "Score 50", 0},
        {"ACH_SCORE_100", "Score 100", 0},
        {"ACH_SCORE_200", "Score 200", 0},
        {"ACH_SCORE_400", "Score 400", 0},
        {"ACH_SCORE_500", "Score 500", 0},
        {"ACH_GEMS_5", "Pick up 5 gems in one game", 0},
        {"ACH_GEMS_10", "Pick up 10 gems in one game", 0},
        {"ACH_GEMS_15", "Pick up 15 gems in one game", 0},
        {"ACH_GEMS_20", "Pick up 20 gems in one game", 0},
        {"ACH_GEMS_30", "Pick up 30 gems in one game", 0},
        {"ACH_NEW_HIGHSCORES", "Beat your best 10 times", 10},
        {"ACH_CONTINUES", "Continue 10 runs", 10},
        {"ACH_TWO_PLAYER_GAMES", "Play 10 two-player matches", 10},
        {"ACH_UNLOCK_BIRD", "Unlock the bird", 0},
        {"ACH_UNLOCK_ZIGZAG", "Unlock the zigzag", 0},
        {"ACH_RATE", "Rate the game", 0},
    };
}

ReleaseConfig load_release_config(const std::filesystem::path& file) {
    ReleaseConfig c;
    const runtime::FileRead read = runtime::read_regular_file(file, kMaxReleaseConfigBytes);
    if (!read.text) {
        if (!read.found)
            runtime::log_line("no release configuration at " + file.string() + "; using the built-in values");
        else
            runtime::log_line("the release configuration " + file.string() + " cannot be read (" + read.problem +
                              "); using the built-in values");
        return c;
    }
    try {
        const nlohmann::json j = nlohmann::json::parse(*read.text);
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
        text("services_url", c.services_url);
        if (j.contains("services") && j["services"].is_object())
            for (const auto& [k, v] : j["services"].items())
                if (v.is_string()) c.services[k] = v.get<std::string>();
        // A release may retitle any of them, or change an incremental one's steps.
        if (j.contains("service_details") && j["service_details"].is_object())
            for (ServiceDetail& d : c.service_details) {
                if (!j["service_details"].contains(d.name)) continue;
                const nlohmann::json& v = j["service_details"][d.name];
                if (!v.is_object()) continue;
                if (v.contains("title") && v["title"].is_string()) d.title = v["title"].get<std::string>();
                if (v.contains("steps") && v["steps"].is_number_integer()) d.steps = std::max(0, v["steps"].get<int>());
            }
    } catch (const nlohmann::json::exception& e) {
        runtime::log_line("the release configuration " + file.string() + " is malformed (" + e.what() +
                          "); using the built-in values");
        return ReleaseConfig{};
    }
    return c;
}

ReleaseConfig& release_config() {
    static ReleaseConfig config;
    return config;
}

}  // namespace gyrelle
