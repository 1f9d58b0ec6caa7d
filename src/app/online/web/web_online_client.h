#pragma once
// OnlineServices in the browser: the same account file, outbox and saves
// handover as the desktop's client, with fetch() in place of a thread.
// Everything moves on in poll(), which the page calls between frames, so
// no frame waits. The page's session is its one game: it starts once
// before_session's requests are done (or took too long), goes up a part at
// a time, after each run, and whole when the game ends; a tab closed first
// leaves its checkpoint, sealed and sent at the next visit.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/online/online_account.h"
#include "app/online/session_outbox.h"
#include "app/online/ticket_wallet.h"
#include "app/online/web/fetch_transport.h"
#include "app/online_services.h"

namespace app::online {

class WebOnlineClient final : public OnlineServices {
public:
    WebOnlineClient(std::string url, std::filesystem::path data_dir, Account account);

    // Seals what an earlier visit left and starts signing in and, when
    // behind, taking the server's saves; ready() says when that is done.
    void before_session() override;
    std::optional<SessionStart> session_start() override {
        return wallet_.start_session(outbox_.last_session_end_ms());
    }
    [[nodiscard]] std::filesystem::path session_file() const override { return outbox_.current_file(); }
    // The part played so far goes into the outbox at once (the page's files
    // are in memory) and up at the next poll.
    void scores_posted(long frame, const std::vector<ScorePost>& scores) override;
    std::string saves_ahead(long frame, const std::vector<ScorePost>& scores, bool saved_on_exit,
                            const std::vector<runtime::FileWrite>& writes) override {
        return sealed_ ? "" : outbox_.note_saves_ahead(frame, scores, saved_on_exit, writes);
    }
    void session_ended(const std::vector<ScorePost>& scores) override;
    // A page cannot wait: the uploads go on in poll(). True when none waits.
    bool finish_uploads(std::chrono::milliseconds budget) override;
    void refresh_boards(const std::vector<std::string>& board_ids) override;
    [[nodiscard]] WorldBoards world_boards() const override { return boards_; }
    void change_name(const std::string& name) override;

    // Takes what came and sends what is due; `now_ms` is the page's clock.
    void poll(double now_ms);
    // Whether the session may start: the start's requests are done, or
    // more than a few seconds went by (offline play starts at once then).
    [[nodiscard]] bool ready() const { return start_ == Start::done; }
    // Notes how far the session has run, for a tab closed without warning.
    void checkpoint(long frame, const std::vector<ScorePost>& scores) { outbox_.checkpoint(frame, scores); }
    [[nodiscard]] std::size_t waiting() const { return outbox_.waiting().size(); }

private:
    enum class Start { not_started, signing_in, judging, done };
    struct Gather;

    void sign_in(std::function<void(bool)> then);
    void ask_verdict();
    // Asks for session tickets until the device holds enough, then `then`.
    void top_up_tickets(std::function<void()> then);
    void start_done(const std::string& note);
    void upload_next();
    void fetch_boards();
    void send_name();
    void get(const std::string& path, FetchTransport::Done done);

    FetchTransport http_;
    std::filesystem::path data_dir_;
    SessionOutbox outbox_;
    Account account_;
    TicketWallet wallet_;
    bool signed_in_ = false;
    Start start_ = Start::not_started;
    double now_ms_ = 0;
    double start_deadline_ms_ = -1;
    bool uploading_ = false;
    double retry_at_ms_ = 0;
    std::vector<std::string> boards_wanted_;
    bool fetching_boards_ = false;
    std::string name_wanted_;  // a name change not sent yet
    bool sending_name_ = false;
    bool sealed_ = false;
    WorldBoards boards_;
};

}  // namespace app::online
