#include "app/online/online_client.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "app/log_line.h"
#include "app/replay.h"
#include "app/saves_text.h"
#include "platform/clock.h"
#include "platform/local_services.h"

namespace app::online {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr auto kStartTimeout = 2000ms;  // each request before the session
constexpr auto kUploadTimeout = 10000ms;
constexpr auto kRetryPause = 2000ms;

std::string random_secret() {
    std::random_device rd;  // the kernel's random source
    static const char* const hex = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 64; ++i) s += hex[rd() & 15];
    return s;
}

json parse(const HttpResponse& r) {
    return json::parse(r.body, nullptr, false);
}

}  // namespace

OnlineClient::OnlineClient(std::string url, fs::path data_dir)
    : http_(std::move(url)), data_dir_(std::move(data_dir)), outbox_(data_dir_ / "outbox") {
    std::error_code ec;
    fs::create_directories(data_dir_ / "outbox", ec);
    std::ifstream in(data_dir_ / kAccountFile);
    const json j = json::parse(in, nullptr, false);
    if (j.is_object() && j.contains("secret") && j["secret"].is_string() && j["secret"].get<std::string>().size() == 64)
        secret_ = j["secret"].get<std::string>();
    if (j.is_object() && j.contains("last_session") && j["last_session"].is_number_integer())
        last_session_ = j["last_session"].get<long long>();
    if (secret_.empty()) {
        secret_ = random_secret();
        save_account();
    }
}

OnlineClient::~OnlineClient() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (uploader_.joinable()) uploader_.join();
}

void OnlineClient::save_account() {
    // The secret is the account: readable by this user only.
    if (!write_file_durably(data_dir_ / kAccountFile,
                            json{{"secret", secret_}, {"last_session", last_session_}}.dump()))
        log_line("cannot keep the online account in " + (data_dir_ / kAccountFile).string());
}

bool OnlineClient::sign_in(std::chrono::milliseconds timeout) {
    const std::string name = platform::system_user_name();
    HttpResponse r = http_.request("POST", "/v1/sign-in", json{{"name", name}}.dump(), secret_, timeout);
    if (r.status == 400) r = http_.request("POST", "/v1/sign-in", "", secret_, timeout);  // a name it will not take
    signed_in_ = r.status == 200 || r.status == 201;
    if (!signed_in_ && r.status == 0)
        log_line("the online services are out of reach (" + r.error + "); playing offline");
    return signed_in_;
}

void OnlineClient::before_session() {
    std::string error;
    // A session that ended without its upload being sealed (the game was killed) still goes up.
    if (!outbox_.seal_current({}, error)) log_line(error);
    if (sign_in(kStartTimeout)) take_server_saves_if_behind();
    uploader_ = std::thread([this] { upload_loop(); });
}

void OnlineClient::take_server_saves_if_behind() {
    if (last_session_ == 0 || !outbox_.waiting().empty()) return;
    const HttpResponse s =
        http_.request("GET", "/v1/sessions/" + std::to_string(last_session_), "", secret_, kStartTimeout);
    const json status = parse(s);
    if (s.status != 200 || !status.is_object() || status.value("status", "") == "queued") return;
    const HttpResponse r = http_.request("GET", "/v1/me/saves", "", secret_, kStartTimeout);
    const json saves = parse(r);
    if (r.status != 200 || !saves.is_object() || !saves["saves"].is_string()) return;
    const std::string server = saves["saves"].get<std::string>();
    const std::vector<SavedFile> ours = read_saved_files(data_dir_);
    if (saves_text(ours) == server) return;
    // This device's saves are not the verified ones: keep them aside and take the server's.
    const fs::path aside =
        data_dir_ / ("replaced-saves-" + std::to_string(std::chrono::system_clock::now().time_since_epoch().count()));
    std::error_code ec;
    fs::create_directories(aside, ec);
    for (const SavedFile& f : ours) {
        fs::copy_file(data_dir_ / f.name, aside / f.name, fs::copy_options::overwrite_existing, ec);
        fs::remove(data_dir_ / f.name, ec);
    }
    for (const SavedFile& f : saves_from_text(server))
        if (!write_file_durably(data_dir_ / f.name, f.bytes)) log_line("cannot write " + (data_dir_ / f.name).string());
    const std::string why = status.value("status", "") == "refused"
                                ? "the last session was refused: " + status.value("message", std::string())
                                : std::string("this device's saves are not the ones the services verified");
    log_line(why + "; took the services' verified saves (this device's are kept in " + aside.string() + ")");
}

void OnlineClient::session_ended(const std::vector<ScorePost>& scores) {
    std::string error;
    if (!outbox_.seal_current(scores, error)) log_line(error);
    wake_.notify_all();
}

bool OnlineClient::finish_uploads(std::chrono::milliseconds budget) {
    {
        std::unique_lock lock(mutex_);
        deadline_ = std::chrono::steady_clock::now() + budget;
    }
    wake_.notify_all();
    {
        std::unique_lock lock(mutex_);
        wake_.wait_until(lock, deadline_, [&] { return uploader_done_ || outbox_.waiting().empty(); });
        stopping_ = true;
    }
    wake_.notify_all();
    if (uploader_.joinable()) uploader_.join();
    const std::size_t left = outbox_.waiting().size();
    if (left > 0)
        log_line(std::to_string(left) + " session(s) wait in the outbox for the next run with the services in reach");
    return left == 0;
}

void OnlineClient::upload_loop() {
    // However the loop ends, finish_uploads stops waiting for it.
    struct WakeOnExit {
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
                wake_.wait_for(lock, 500ms);
                continue;
            }
            entry = waiting.front();
            const auto now = std::chrono::steady_clock::now();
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
        const HttpResponse r = http_.request("POST", "/v1/sessions", *body, secret_, timeout);
        if (r.status == 202) {
            const json j = parse(r);
            if (j.is_object() && j["session"].is_number_integer()) last_session_ = j["session"].get<long long>();
            save_account();
            outbox_.remove(entry);  // only once the server has it for good
            continue;
        }
        if (r.status == 401) {
            signed_in_ = false;
            continue;
        }
        if (r.status == 400 || r.status == 413) {
            log_line("the online services will not take " + entry.filename().string() + ": " +
                     parse(r).value("error", r.body) + "; it is kept in outbox/refused");
            outbox_.set_aside(entry);
            continue;
        }
        // Offline, busy or rate-limited: try again a little later, unless
        // the run is ending and the services are out of reach.
        std::unique_lock lock(mutex_);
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

WorldBoards OnlineClient::world_boards() const {
    std::lock_guard lock(mutex_);
    return boards_;
}

void OnlineClient::fetch_boards(const std::vector<std::string>& ids, std::chrono::milliseconds timeout) {
    WorldBoards got;
    got.checking = static_cast<int>(outbox_.waiting().size());
    if (signed_in_ || sign_in(timeout)) {
        const json me = parse(http_.request("GET", "/v1/me", "", secret_, timeout));
        if (me.is_object()) got.player_name = me.value("name", "");
        if (last_session_ > 0) {
            const json s =
                parse(http_.request("GET", "/v1/sessions/" + std::to_string(last_session_), "", secret_, timeout));
            if (s.is_object() && s.value("status", "") == "queued") ++got.checking;
        }
    }
    got.reachable = true;
    for (const std::string& id : ids) {
        const HttpResponse r = http_.request("GET", "/v1/leaderboards/" + id + "?limit=100", "", secret_, timeout);
        const json j = parse(r);
        if (r.status != 200 || !j.is_object() || !j["entries"].is_array()) {
            got.reachable = r.status != 0;
            if (!got.reachable) break;
            continue;
        }
        WorldBoard b;
        b.id = id;
        for (const json& e : j["entries"])
            if (e.is_object() && e["rank"].is_number_integer() && e["name"].is_string() && e["score"].is_number())
                b.entries.push_back({e["rank"].get<int>(), e["name"].get<std::string>(), e["score"].get<double>()});
        if (j.contains("player") && j["player"].is_object() && j["player"]["rank"].is_number_integer()) {
            b.player_rank = j["player"]["rank"].get<int>();
            b.player_score = j["player"]["score"].get<double>();
        }
        got.boards.push_back(std::move(b));
    }
    std::lock_guard lock(mutex_);
    const bool fetched_before = boards_.fetched;
    if (got.reachable) {
        got.fetched = true;
        boards_ = std::move(got);
    } else {
        boards_.reachable = false;
        boards_.fetched = fetched_before;
    }
}

std::unique_ptr<OnlineServices> connect(const std::string& url, const fs::path& data_dir) {
    return std::make_unique<OnlineClient>(url, data_dir);
}

}  // namespace app::online
