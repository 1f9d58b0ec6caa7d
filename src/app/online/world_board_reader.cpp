#include "app/online/world_board_reader.h"

#include <nlohmann/json.hpp>

namespace app::online {

using nlohmann::json;

std::optional<WorldBoard> read_world_board(const std::string& id, const std::string& body) {
    const json j = json::parse(body, nullptr, false);
    if (!j.is_object() || !j.contains("entries") || !j["entries"].is_array()) return std::nullopt;
    WorldBoard b;
    b.id = id;
    for (const json& e : j["entries"])
        if (e.is_object() && e.contains("rank") && e["rank"].is_number_integer() && e.contains("name") &&
            e["name"].is_string() && e.contains("score") && e["score"].is_number())
            b.entries.push_back({e["rank"].get<int>(), e["name"].get<std::string>(), e["score"].get<double>()});
    if (j.contains("player") && j["player"].is_object() && j["player"].contains("rank") &&
        j["player"]["rank"].is_number_integer() && j["player"].contains("score") && j["player"]["score"].is_number()) {
        b.player_rank = j["player"]["rank"].get<int>();
        b.player_score = j["player"]["score"].get<double>();
    }
    return b;
}

std::string read_player_name(const std::string& body) {
    const json me = json::parse(body, nullptr, false);
    return me.is_object() && me.contains("name") && me["name"].is_string() ? me["name"].get<std::string>() : "";
}

long long read_session_id(const std::string& body) {
    const json j = json::parse(body, nullptr, false);
    return j.is_object() && j.contains("session") && j["session"].is_number_integer() ? j["session"].get<long long>()
                                                                                      : 0;
}

std::string read_error(const std::string& body) {
    const json j = json::parse(body, nullptr, false);
    return j.is_object() && j.contains("error") && j["error"].is_string() ? j["error"].get<std::string>() : body;
}

NameChange read_name_change(const std::string& name, long status, const std::string& body) {
    NameChange c;
    c.name = name;
    if (status == 200) {
        c.state = NameChange::State::done;
        if (const std::string kept = read_player_name(body); !kept.empty()) c.name = kept;
    } else if (status == 0 || status == 429 || status >= 500) {
        // Out of reach, or busy: nothing was refused, the player may try again.
        c.state = NameChange::State::offline;
    } else {
        c.state = NameChange::State::refused;
        c.message = read_error(body);
    }
    return c;
}

std::string name_change_body(const std::string& name) {
    return json{{"name", name}}.dump();
}

}  // namespace app::online
