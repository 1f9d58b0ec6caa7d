#include "app/online/web/web_online_client.h"

#include "app/online/saves_handover.h"
#include "app/online/world_board_reader.h"
#include "runtime/log_line.h"

namespace app::online {
namespace {

namespace fs = std::filesystem;

constexpr int kRequestTimeoutMs = 10000;
constexpr int kStartRequestTimeoutMs = 2500;
constexpr double kStartBudgetMs = 3000;  // the longest a page waits on the services before its game starts
constexpr double kRetryPauseMs = 2000;

}  // namespace

// One refresh of the world's tables: its requests go out together.
struct WebOnlineClient::Gather {
    WorldBoards got;
    int left = 0;
    bool any_answer = false;
};

WebOnlineClient::WebOnlineClient(std::string url, fs::path data_dir, Account account)
    : http_(std::move(url)),
      data_dir_(std::move(data_dir)),
      outbox_(data_dir_ / "outbox"),
      account_(std::move(account)),
      wallet_(data_dir_) {
    std::error_code ec;
    fs::create_directories(data_dir_ / "outbox", ec);
}

void WebOnlineClient::get(const std::string& path, FetchTransport::Done done) {
    http_.request("GET", path, "", account_.secret, kRequestTimeoutMs, std::move(done));
}

void WebOnlineClient::sign_in(std::function<void(bool)> then) {
    // The server names a new account itself ("Player" and four hex digits); the player may rename it.
    http_.request("POST", "/v1/sign-in", "", account_.secret,
                  start_ == Start::done ? kRequestTimeoutMs : kStartRequestTimeoutMs,
                  [this, then = std::move(then)](const FetchAnswer& a) {
                      signed_in_ = a.status == 200 || a.status == 201;
                      then(signed_in_);
                  });
}

void WebOnlineClient::before_session() {
    std::string error;
    // The session of an earlier visit, as far as its last checkpoint.
    if (!outbox_.seal_interrupted(error)) runtime::log_line(error);
    start_ = Start::signing_in;
    sign_in([this](bool ok) {
        if (start_ == Start::done) return;
        if (!ok) return start_done("the online services are out of reach; playing offline");
        top_up_tickets([this] { ask_verdict(); });
    });
}

void WebOnlineClient::top_up_tickets(std::function<void()> then) {
    const int wanted = kTicketsWanted + 1 - wallet_.held();  // one for this session
    if (wanted <= 0) return then();
    http_.request("POST", "/v1/tickets", ticket_request_body(wanted), account_.secret, kStartRequestTimeoutMs,
                  [this, then = std::move(then)](const FetchAnswer& a) {
                      if (start_ == Start::done) return;
                      if (a.status == 200 && !wallet_.add_answer(a.body, device_utc_ms()))
                          runtime::log_line("the online services' session tickets could not be read");
                      then();
                  });
}

void WebOnlineClient::ask_verdict() {
    if (!wants_server_saves(account_.last_session, outbox_.waiting().empty())) return start_done("");
    start_ = Start::judging;
    http_.request("GET", "/v1/sessions/" + std::to_string(account_.last_session), "", account_.secret,
                  kStartRequestTimeoutMs, [this](const FetchAnswer& s) {
                      if (start_ != Start::judging) return;
                      if (s.status != 200 || session_still_queued(s.body)) return start_done("");
                      http_.request("GET", "/v1/me/saves", "", account_.secret, kStartRequestTimeoutMs,
                                    [this, status = s.body](const FetchAnswer& r) {
                                        if (start_ != Start::judging) return;
                                        start_done(r.status == 200 ? take_server_saves(data_dir_, status, r.body) : "");
                                    });
                  });
}

void WebOnlineClient::start_done(const std::string& note) {
    if (!note.empty()) runtime::log_line(note);
    start_ = Start::done;
}

void WebOnlineClient::poll(double now_ms) {
    now_ms_ = now_ms;
    http_.poll();
    if (start_ != Start::done && start_ != Start::not_started) {
        if (start_deadline_ms_ < 0) start_deadline_ms_ = now_ms + kStartBudgetMs;
        // Late answers to the start's requests are let go: the session has begun from this device's saves.
        if (now_ms > start_deadline_ms_) start_done("the online services are slow to answer; playing offline for now");
    }
    if (start_ != Start::done) return;
    if (!boards_wanted_.empty() && !fetching_boards_) fetch_boards();
    if (!name_wanted_.empty() && !sending_name_) send_name();
    if (!uploading_ && now_ms >= retry_at_ms_ && !outbox_.waiting().empty()) upload_next();
}

void WebOnlineClient::scores_posted(long frame, const std::vector<ScorePost>& scores) {
    if (sealed_) return;
    std::string error;
    if (!outbox_.keep_part(frame, scores, error)) runtime::log_line(error);
    retry_at_ms_ = 0;  // send it now
}

void WebOnlineClient::change_name(const std::string& name) {
    name_wanted_ = name;
    boards_.name_change = {NameChange::State::sending, name, ""};
}

void WebOnlineClient::send_name() {
    sending_name_ = true;
    const std::string name = std::move(name_wanted_);
    name_wanted_.clear();
    const auto done = [this, name](long status, const std::string& body) {
        sending_name_ = false;
        if (!name_wanted_.empty()) return;  // another name was asked for meanwhile
        boards_.name_change = read_name_change(name, status, body);
        if (boards_.name_change.state == NameChange::State::done) boards_.player_name = boards_.name_change.name;
    };
    const auto put = [this, name, done] {
        http_.request("PUT", "/v1/me/name", name_change_body(name), account_.secret, kRequestTimeoutMs,
                      [done](const FetchAnswer& a) { done(a.status, a.body); });
    };
    if (signed_in_) return put();
    sign_in([put, done](bool ok) {
        if (ok)
            put();
        else
            done(0, "");
    });
}

void WebOnlineClient::session_ended(const std::vector<ScorePost>& scores) {
    sealed_ = true;
    std::string error;
    if (!outbox_.seal_current(scores, error)) runtime::log_line(error);
    retry_at_ms_ = 0;  // send it now
}

bool WebOnlineClient::finish_uploads(std::chrono::milliseconds) {
    return outbox_.waiting().empty();
}

void WebOnlineClient::upload_next() {
    uploading_ = true;
    if (!signed_in_) {
        sign_in([this](bool ok) {
            uploading_ = false;
            if (!ok) retry_at_ms_ = now_ms_ + kRetryPauseMs;
        });
        return;
    }
    const fs::path entry = outbox_.waiting().front();
    const auto body = outbox_.read(entry);
    if (!body) {
        outbox_.remove(entry);
        uploading_ = false;
        return;
    }
    Sending sending = outbox_.upload_body(*body);
    http_.request("POST", "/v1/sessions", std::move(sending.body), account_.secret, kRequestTimeoutMs,
                  [this, entry, upload = std::move(*body), carried_on = sending.continues](const FetchAnswer& r) {
                      uploading_ = false;
                      if (r.status == 202) {
                          if (const long long id = read_session_id(r.body); id > 0) {
                              account_.last_session = id;
                              outbox_.uploaded(upload, id);
                          }
                          save_account(data_dir_, account_);
                          outbox_.remove(entry);  // only once the server has it for good
                      } else if (r.status == 401) {
                          signed_in_ = false;
                      } else if (r.status == 409 && carried_on) {
                          outbox_.forget_sent();  // it does not carry on that part: the whole goes instead
                      } else if (r.status == 400 || r.status == 403 || r.status == 409 || r.status == 413) {
                          runtime::log_line("the online services will not take " + entry.filename().string() + ": " +
                                            read_error(r.body) + "; it is kept in outbox/refused");
                          outbox_.set_aside(entry);
                      } else {
                          // Offline, busy or rate-limited: again a little later.
                          retry_at_ms_ = now_ms_ + kRetryPauseMs;
                      }
                  });
}

void WebOnlineClient::refresh_boards(const std::vector<std::string>& board_ids) {
    boards_wanted_ = board_ids;
}

void WebOnlineClient::fetch_boards() {
    fetching_boards_ = true;
    auto g = std::make_shared<Gather>();
    const std::vector<std::string> ids = std::move(boards_wanted_);
    boards_wanted_.clear();
    g->got.checking = static_cast<int>(outbox_.waiting().size());
    const auto finish_one = [this, g] {
        if (--g->left > 0) return;
        fetching_boards_ = false;
        g->got.tried = boards_.tried = true;
        if (g->any_answer) {
            g->got.reachable = g->got.fetched = true;
            g->got.name_change = boards_.name_change;
            boards_ = std::move(g->got);
        } else {
            boards_.reachable = false;  // the last tables seen stay
        }
    };
    const bool ask_verdict = signed_in_ && account_.last_session > 0;
    g->left = static_cast<int>(ids.size()) + (signed_in_ ? 1 : 0) + (ask_verdict ? 1 : 0);
    if (signed_in_)
        get("/v1/me", [g, finish_one](const FetchAnswer& a) {
            g->got.player_name = read_player_name(a.body);
            finish_one();
        });
    if (ask_verdict)
        get("/v1/sessions/" + std::to_string(account_.last_session), [g, finish_one](const FetchAnswer& a) {
            if (a.status == 200 && session_still_queued(a.body)) ++g->got.checking;
            finish_one();
        });
    for (const std::string& id : ids)
        get("/v1/leaderboards/" + id + "?limit=100", [g, id, finish_one](const FetchAnswer& a) {
            if (a.status != 0) g->any_answer = true;
            if (a.status == 200)
                if (auto b = read_world_board(id, a.body)) g->got.boards.push_back(std::move(*b));
            finish_one();
        });
    if (g->left == 0) fetching_boards_ = false;
}

}  // namespace app::online
