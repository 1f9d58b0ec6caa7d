#pragma once
// The online services as a session played again sees them (the server's
// re-run): nothing to fetch or send, so the world's leaderboard screen
// shows no tables, yet it takes the same taps and keys, and so opens,
// switches and closes on the same frames as it did for the player.

#include "app/online_services.h"

namespace app {

class ReplayedOnlineServices : public OnlineServices {
public:
    void before_session() override {}
    std::optional<online::SessionStart> session_start() override { return std::nullopt; }
    [[nodiscard]] std::filesystem::path session_file() const override { return {}; }
    void scores_posted(long, const std::vector<ScorePost>&) override {}
    std::string saves_ahead(long, const std::vector<ScorePost>&, bool,
                            const std::vector<runtime::FileWrite>&) override {
        return "";
    }
    void session_ended(const std::vector<ScorePost>&) override {}
    bool finish_uploads(std::chrono::milliseconds) override { return true; }
    void refresh_boards(const std::vector<std::string>&) override {}
    [[nodiscard]] WorldBoards world_boards() const override { return {}; }
    void change_name(const std::string&) override {}
};

}  // namespace app
