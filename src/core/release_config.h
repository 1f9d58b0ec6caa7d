#pragma once
// The values a release sets: outside addresses, the maker's names, ad and
// game-services identifiers. Read from the assets' config.json; every value
// has a built-in fallback so a missing or damaged file never stops the game.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace gyrelle {

// How the game services present one achievement or leaderboard (by its
// symbolic name): a readable title and, for an incremental achievement,
// the steps that complete it.
struct ServiceDetail {
    std::string name;
    std::string title;
    int steps = 0;
};

std::vector<ServiceDetail> default_service_details();

struct ReleaseConfig {
    std::string twitter_base = "https://twitter.com";
    std::string facebook_sharer_base = "https://www.facebook.com";
    std::string store_page = "https://play.google.com/store/apps/details?id=game.gyrelle";
    std::string twitter_account = "gyrellegame";
    std::string facebook_page = "https://www.facebook.com/gyrellegame";
    std::string facebook_share_address = "https://gyrelle.game";
    std::string ad_publisher_id;
    std::string banner_unit_id;
    std::string maker_name = "Gyrelle developers";
    std::string music_source_name = "gyrelle.game";
    std::string services_url;                     // the online game services; empty: local ones only
    std::map<std::string, std::string> services;  // symbolic name -> the service's identifier
    std::vector<ServiceDetail> service_details = default_service_details();

    // The service identifier of a symbolic name (LB_BIRD, ACH_RATE, ...).
    [[nodiscard]] std::string service_id(const std::string& name) const;
};

// Reads `file`; logs one line and keeps the fallbacks for what it cannot read.
// Larger than this is not a configuration file.
inline constexpr std::size_t kMaxReleaseConfigBytes = 1024 * 1024;

ReleaseConfig load_release_config(const std::filesystem::path& file);

ReleaseConfig& release_config();

}  // namespace gyrelle
