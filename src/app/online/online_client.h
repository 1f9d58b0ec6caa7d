#pragma once
// OnlineServices over HTTP (libcurl): the account secret in the data
// folder, the outbox, and one background thread that uploads it in order.

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "app/online/http_client.h"
#include "app/online/online_account.h"
#include "app/online/session_outbox.h"
#include "app/online_services.h"

namespace app::online {

class OnlineClient final : public OnlineServices {
public:
    OnlineClient(std::string url, std::filesystem::path data_dir);
    ~OnlineClient() override;
    OnlineClient(const OnlineClient&) = delete;
    OnlineClient& operator=(const OnlineClient&) = delete;

    void before_session() override;
    [[nodiscard]] std::filesystem::path session_file() const override { return outbox_.current_file(); }
    void session_ended(const std::vector<ScorePost>& scores) override;
    bool finish_uploads(std::chrono::milliseconds budget) override;
    void refresh_boards(const std::vector<std::string>& board_ids) override;
    [[nodiscard]] WorldBoards world_boards() const override;

private:
    bool sign_in(std::chrono::milliseconds timeout);
    void take_server_saves_if_behind();
    void upload_loop();
    void fetch_boards(const std::vector<std::string>& ids, std::chrono::milliseconds timeout);

    HttpClient http_;
    std::filesystem::path data_dir_;
    SessionOutbox outbox_;
    Account account_;
    bool signed_in_ = false;

    mutable std::mutex mutex_;
    std::vector<std::string> boards_wanted_;  // asked for and not fetched yet
    WorldBoards boards_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool uploader_done_ = false;
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    std::thread uploader_;
};

// The OnlineServices this desktop build provides.
std::unique_ptr<OnlineServices> connect(const std::string& url, const std::filesystem::path& data_dir);

}  // namespace app::online
