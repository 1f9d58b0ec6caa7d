/*
 * Exchanges sessions, saves, tickets, leaderboards and the player's name with the online services,
 * so that play never waits on the network once a session runs. before_session makes its requests
 * directly and then starts one uploader thread; later calls leave a wish in a member, wake that
 * thread and return. Sessions travel through an outbox on disk: parts are kept during play,
 * session_ended seals the whole, and finish_uploads gives the uploader a last stretch of time to
 * send it. mutex_ guards the wishes, the deadline and the boards shown, while sealing_mutex_ keeps
 * parts and save notes from being written once the session is sealed.
 */
#include "app/online/online_client.h"

#include "app/online/saves_handover.h"
#include "app/online/world_board_reader.h"
#include "runtime/log_line.h"

namespace app::online {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kStartTimeout = 2000ms;  // each request before the session
constexpr auto kUploadTimeout = 10000ms;
constexpr auto kRetryPause = 2000ms;

}  // namespace

// The later members are built from data_dir_, not from the parameter, which has been moved from by
// then; the class must therefore declare data_dir_ ahead of outbox_ and wallet_.
OnlineClient::OnlineClient(std::string url, fs::path data_dir, Account account)
    : http_(std::move(url)),
      data_dir_(std::move(data_dir)),
      outbox_(data_dir_ / "outbox"),
      account_(std::move(account)),
      wallet_(data_dir_) {
    std::error_code ec;
    fs::create_directories(data_dir_ / "outbox", ec);
}

OnlineClient::~OnlineClient() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (uploader_.joinable()) uploader_.join();
}

bool OnlineClient::sign_in(std::chrono::milliseconds timeout) {
    // No name: the server names a new account itself ("Player" and a code),
    // never after this computer's user, and the player may rename it.
    const HttpResponse r = http_.request("POST", "/v1/sign-in", "", account_.secret, timeout);
    signed_in_ = r.status == 200 || r.status == 201;
    if (!signed_in_ && r.status == 0)
        runtime::log_line("the online services are out of reach (" + r.error + "); playing offline");
    return signed_in_;
}

void OnlineClient::before_session() {
    std::string error;
    // A session that ended without its upload being sealed (the game was killed) still goes up.
    if (!outbox_.seal_interrupted(error)) runtime::log_line(error);
    if (sign_in(kStartTimeout)) {
        // Comes after the sealing above because it asks whether the outbox is empty, and before
        // the uploader starts, so no upload can run alongside it.
        take_server_saves_if_behind();
        top_up_tickets(kStartTimeout);
    }
    // Started last: from here on signed_in_ and account_ are used on the uploader's thread, with
    // no lock around them.
    uploader_ = std::thread([this] { upload_loop(); });
}

std::optional<SessionStart> OnlineClient::session_start() {
    return wallet_.start_session(outbox_.last_session_end_ms());
}

void OnlineClient::top_up_tickets(std::chrono::milliseconds timeout) {
    const int wanted = kTicketsWanted + 1 - wallet_.held();  // one for this session
    // Needed because ticket_request_body raises a count of 0 or less to 1. With a target of 5 and
    // 2 held, wanted is 4; with 6 held it is 0 and nothing is asked.
    if (wanted <= 0) return;
    const HttpResponse r = http_.request("POST", "/v1/tickets", ticket_request_body(wanted), account_.secret, timeout);
    if (r.status == 200 && !wallet_.add_answer(r.body, device_utc_ms()))
        runtime::log_line("the online services' session tickets could not be read");
}

void OnlineClient::take_server_saves_if_behind() {
    if (!wants_server_saves(account_.last_session, outbox_.waiting().empty())) return;
    const HttpResponse s = http_.request("GET", "/v1/sessions/" + std::to_string(account_.last_session), "",
                                         account_.secret, kStartTimeout);
    // While the last upload is still queued the server's saves may lack it, so the device keeps
    // its own. A failed request has the same outcome.
    if (s.status != 200 || session_still_queued(s.body)) return;
    const HttpResponse r = http_.request("GET", "/v1/me/saves", "", account_.secret, kStartTimeout);
    if (r.status != 200) return;
    if (const std::string done = take_server_saves(data_dir_, s.body, r.body); !done.empty()) runtime::log_line(done);
}

void OnlineClient::scores_posted(long frame, const std::vector<ScorePost>& scores) {
    // The uploader makes the part: reading and syncing files has no place in a frame.
    {
        std::lock_guard lock(mutex_);
        // There is one slot, so a newer post replaces one the uploader has not taken yet.
        part_wanted_ = Part{frame, scores};
    }
    wake_.notify_all();
}

void OnlineClient::keep_part(long frame, const std::vector<ScorePost>& scores) {
    // Held through the write, so session_ended cannot seal the session halfway through a part.
    std::lock_guard lock(sealing_mutex_);
    if (sealed_) return;  // the sealed session holds this part
    std::string error;
    if (!outbox_.keep_part(frame, scores, error)) runtime::log_line(error);
}

std::string OnlineClient::saves_ahead(long frame, const std::vector<ScorePost>& scores, bool saved_on_exit,
                                      const std::vector<runtime::FileWrite>& writes) {
    std::lock_guard lock(sealing_mutex_);
    if (sealed_) return "";  // the session is whole in the outbox; what follows is no part of it
    std::string problem = outbox_.note_saves_ahead(frame, scores, saved_on_exit, writes);
    // A run that posts its score saves in the same frame: its part goes up
    // once that frame's saves are noted, so no part runs ahead of them.
    if (problem.empty() && scores.size() > parted_scores_) {
        parted_scores_ = scores.size();
        scores_posted(frame, scores);
    }
    return problem;
}

void OnlineClient::session_ended(const std::vector<ScorePost>& scores) {
    {
        std::lock_guard lock(sealing_mutex_);
        // A part still waiting in part_wanted_ is dropped by keep_part from now on, since the
        // sealed session covers it.
        sealed_ = true;
        std::string error;
        if (!outbox_.seal_current(scores, error)) runtime::log_line(error);
    }
    wake_.notify_all();
}

bool OnlineClient::finish_uploads(std::chrono::milliseconds budget) {
    {
        std::unique_lock lock(mutex_);
        // Any value but time_point::max() tells the uploader that the run is ending: it shortens
        // its requests, fetches no more boards and gives up when there is no answer.
        deadline_ = std::chrono::steady_clock::now() + budget;
    }
    wake_.notify_all();
    {
        std::unique_lock lock(mutex_);
        // Ends early when the outbox is empty or the uploader has given up, so being offline need
        // not use the whole budget.
        wake_.wait_until(lock, deadline_, [&] { return uploader_done_ || outbox_.waiting().empty(); });
        stopping_ = true;
    }
    wake_.notify_all();
    if (uploader_.joinable()) uploader_.join();
    const std::size_t left = outbox_.waiting().size();
    if (left > 0)
        runtime::log_line(std::to_string(left) +
                          " session(s) wait in the outbox for the next run with the services in reach");
    return left == 0;
}

// Each round does one job and starts over, in a fixed order: stop, keep a part, send a name, fetch
// boards, upload the first waiting session. mutex_ is released before any disk write or request of
// those jobs, so the game's thread is not held up by them.
void OnlineClient::upload_loop() {
    // However the loop ends, finish_uploads stops waiting for it.
    struct WakeOnExit {
        // Declared before any lock in the loop, so on return those locks are released first and
        // this destructor can take mutex_ without deadlock.
        OnlineClient& client;
        ~WakeOnExit() {
            {
                std::lock_guard lock(client.mutex_);
                client.uploader_done_ = true;
            }
            client.wake_.notify_all();
        }
    } wake_on_exit{*this};
    for (;;) {
        std::chrono::milliseconds timeout = kUploadTimeout;
        std::filesystem::path entry;
        {
            std::unique_lock lock(mutex_);
            if (stopping_) return;
            if (part_wanted_) {
                const Part part = std::move(*part_wanted_);
                part_wanted_.reset();
                lock.unlock();
                keep_part(part.frame, part.scores);
                continue;
            }
            if (name_wanted_) {
                const std::string name = std::move(*name_wanted_);
                name_wanted_.reset();
                lock.unlock();
                send_name(name, kStartTimeout);
                continue;
            }
            const auto waiting = outbox_.waiting();
            if (!boards_wanted_.empty() && deadline_ == std::chrono::steady_clock::time_point::max()) {
                const std::vector<std::string> ids = std::move(boards_wanted_);
                boards_wanted_.clear();
                lock.unlock();
                fetch_boards(ids, kStartTimeout);
                continue;
            }
            if (waiting.empty()) {
                wake_.notify_all();  // finish_uploads may be waiting for this
                // Waits without a condition because the top of the loop checks everything again,
                // whatever ended the wait.
                wake_.wait_for(lock, 500ms);
                continue;
            }
            entry = waiting.front();
            const auto now = std::chrono::steady_clock::now();
            // With 3 seconds left, the 10 second limit becomes 3; with none left, the loop ends
            // and the entry stays in the outbox.
            if (deadline_ != std::chrono::steady_clock::time_point::max())
                timeout = std::min(timeout, std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - now));
            if (timeout <= 0ms) return;
        }
        if (!signed_in_ && !sign_in(timeout)) {
            std::unique_lock lock(mutex_);
            if (deadline_ != std::chrono::steady_clock::time_point::max()) return;  // ending, and out of reach
            wake_.wait_for(lock, kRetryPause, [&] { return stopping_; });
            continue;
        }
        const auto body = outbox_.read(entry);
        if (!body) {
            outbox_.remove(entry);
            continue;
        }
        const Sending sending = outbox_.upload_body(*body);
        const HttpResponse r = http_.request("POST", "/v1/sessions", sending.body, account_.secret, timeout);
        if (r.status == 202) {
            // An answer without a usable id leaves last_session as it was, yet the entry is still
            // removed, as the 202 means it was accepted.
            if (const long long id = read_session_id(r.body); id > 0) {
                account_.last_session = id;
                outbox_.uploaded(*body, id);
            }
            save_account(data_dir_, account_);
            outbox_.remove(entry);  // only once the server has it for good
            continue;
        }
        if (r.status == 401) {
            // The next round signs in again and then retries the same entry.
            signed_in_ = false;
            continue;
        }
        // Must be tested before the refusals below, which also include 409: only a body that
        // carries on an earlier part gets this second chance, while a whole session answered with
        // 409 is set aside.
        if (r.status == 409 && sending.continues) {
            outbox_.forget_sent();  // it does not carry on that part: the whole goes instead
            continue;
        }
        if (r.status == 400 || r.status == 403 || r.status == 409 || r.status == 413) {
            runtime::log_line("the online services will not take " + entry.filename().string() + ": " +
                              read_error(r.body) + "; it is kept in outbox/refused");
            outbox_.set_aside(entry);
            continue;
        }
        // Offline, busy or rate-limited: try again a little later, unless
        // the run is ending and the services are out of reach.
        std::unique_lock lock(mutex_);
        // An answer such as 503 does not end the loop here; it is retried until the deadline.
        if (r.status == 0 && deadline_ != std::chrono::steady_clock::time_point::max()) return;
        wake_.wait_for(lock, kRetryPause, [&] { return stopping_; });
    }
}

void OnlineClient::refresh_boards(const std::vector<std::string>& board_ids) {
    {
        std::lock_guard lock(mutex_);
        boards_wanted_ = board_ids;
    }
    wake_.notify_all();
}

void OnlineClient::change_name(const std::string& name) {
    {
        std::lock_guard lock(mutex_);
        name_wanted_ = name;
        // Set at once, so the screen can show the change as under way before the uploader picks it
        // up.
        boards_.name_change = {NameChange::State::sending, name, ""};
    }
    wake_.notify_all();
}

void OnlineClient::send_name(const std::string& name, std::chrono::milliseconds timeout) {
    NameChange done;
    if (!signed_in_ && !sign_in(timeout)) {
        // Status 0 with an empty body stands for no answer, as in HttpResponse.
        done = read_name_change(name, 0, "");
    } else {
        const HttpResponse r = http_.request("PUT", "/v1/me/name", name_change_body(name), account_.secret, timeout);
        done = read_name_change(name, r.status, r.body);
    }
    std::lock_guard lock(mutex_);
    if (name_wanted_) return;  // another name was asked for meanwhile: its answer is the one to show
    if (done.state == NameChange::State::done) boards_.player_name = done.name;
    boards_.name_change = std::move(done);
}

WorldBoards OnlineClient::world_boards() const {
    std::lock_guard lock(mutex_);
    return boards_;
}

void OnlineClient::fetch_boards(const std::vector<std::string>& ids, std::chrono::milliseconds timeout) {
    // Gathered in a local without the lock, since each request can block until its time limit;
    // world_boards goes on returning the earlier result meanwhile.
    WorldBoards got;
    // Counts the sessions not yet in the standings: 2 waiting here and a last upload still queued
    // on the server make 3.
    got.checking = static_cast<int>(outbox_.waiting().size());
    if (signed_in_ || sign_in(timeout)) {
        got.player_name = read_player_name(http_.request("GET", "/v1/me", "", account_.secret, timeout).body);
        if (account_.last_session > 0 &&
            session_still_queued(http_
                                     .request("GET", "/v1/sessions/" + std::to_string(account_.last_session), "",
                                              account_.secret, timeout)
                                     .body))
            ++got.checking;
    }
    got.reachable = true;
    for (const std::string& id : ids) {
        const HttpResponse r =
            http_.request("GET", "/v1/leaderboards/" + id + "?limit=100", "", account_.secret, timeout);
        std::optional<WorldBoard> b = r.status == 200 ? read_world_board(id, r.body) : std::nullopt;
        if (!b) {
            // No answer at all ends the round, sparing a timeout for each remaining board; any
            // other failure leaves out just this board.
            got.reachable = r.status != 0;
            if (!got.reachable) break;
            continue;
        }
        got.boards.push_back(std::move(*b));
    }
    std::lock_guard lock(mutex_);
    const bool fetched_before = boards_.fetched;
    got.tried = boards_.tried = true;
    if (got.reachable) {
        got.fetched = true;
        // Carried over because change_name may have changed it while the requests ran.
        got.name_change = boards_.name_change;
        boards_ = std::move(got);
    } else {
        // The boards from the last good fetch stay on show, and those gathered in this broken
        // round are dropped.
        boards_.reachable = false;
        boards_.fetched = fetched_before;
    }
}

std::unique_ptr<OnlineServices> connect(const std::string& url, const fs::path& data_dir) {
    AccountLoad loaded = load_or_make_account(data_dir);
    if (!loaded.account) {
        runtime::log_line(loaded.problem);
        return nullptr;
    }
    // Nothing has been sent yet; the first request is made in before_session.
    return std::make_unique<OnlineClient>(url, data_dir, std::move(*loaded.account));
}

}  // namespace app::online
