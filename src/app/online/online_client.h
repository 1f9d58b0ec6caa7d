#pragma once
// OnlineServices over HTTP (libcurl): the account secret in the data
// folder, the outbox, and one background thread that uploads it in order.

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/online/http_client.h"
#include "app/online/online_account.h"
#include "app/online/session_outbox.h"
#include "app/online/ticket_wallet.h"
#include "app/online_services.h"

namespace app::online {

class OnlineClient final : public OnlineServices {
public:
    OnlineClient(std::string url, std::filesystem::path data_dir, Account account);
    ~OnlineClient() override;
    OnlineClient(const OnlineClient&) = delete;
    OnlineClient& operator=(const OnlineClient&) = delete;

    void before_session() override;
    std::optional<SessionStart> session_start() override;
    [[nodiscard]] std::filesystem::path session_file() const override { return outbox_.current_file(); }
    void scores_posted(long frame, const std::vector<ScorePost>& scores) override;
    std::string saves_ahead(long frame, const std::vector<ScorePost>& scores, bool saved_on_exit,
                            const std::vector<runtime::FileWrite>& writes) override;
    void session_ended(const std::vector<ScorePost>& scores) override;
    bool finish_uploads(std::chrono::milliseconds budget) override;
    void refresh_boards(const std::vector<std::string>& board_ids) override;
    [[nodiscard]] WorldBoards world_boards() const override;
    void change_name(const std::string& name) override;

private:
    bool sign_in(std::chrono::milliseconds timeout);
    // Asks for session tickets until the device holds enough.
    void top_up_tickets(std::chrono::milliseconds timeout);
    void take_server_saves_if_behind();
    void upload_loop();
    void fetch_boards(const std::vector<std::string>& ids, std::chrono::milliseconds timeout);
    void send_name(const std::string& name, std::chrono::milliseconds timeout);
    // Puts the part of the session played so far into the outbox, unless the session was sealed.
    void keep_part(long frame, const std::vector<ScorePost>& scores);

    struct Part {
        long frame;
        std::vector<ScorePost> scores;
    };

    HttpClient http_;
    std::filesystem::path data_dir_;
    SessionOutbox outbox_;
    Account account_;
    TicketWallet wallet_;
    bool signed_in_ = false;

    mutable std::mutex mutex_;
    std::vector<std::string> boards_wanted_;  // asked for and not fetched yet
    WorldBoards boards_;
    std::optional<Part> part_wanted_;         // a run ended: its part is to go up
    std::optional<std::string> name_wanted_;  // a name change to send
    std::mutex sealing_mutex_;                // the session's part and its sealing, one at a time
    bool sealed_ = false;
    std::size_t parted_scores_ = 0;  // scores the parts asked for so far hold
    std::condition_variable wake_;
    bool stopping_ = false;
    bool uploader_done_ = false;
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    std::thread uploader_;
};

// The OnlineServices this desktop build provides; null (having said why)
// when the device's account cannot be read.
std::unique_ptr<OnlineServices> connect(const std::string& url, const std::filesystem::path& data_dir);

}  // namespace app::online
