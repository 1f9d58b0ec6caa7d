#include "server/api.h"

#include <httplib.h>

#include <array>
#include <cstdio>
#include <exception>
#include <mutex>
#include <nlohmann/json.hpp>

#include "replay/replay_cut.h"
#include "runtime/phone/achievement_progress.h"
#include "server/client_address.h"
#include "server/database.h"
#include "server/error_reply.h"
#include "server/name_rule.h"
#include "server/rate_limiter.h"
#include "server/request_readers.h"
#include "server/secret_hash.h"
#include "server/server_clock.h"
#include "server/server_log.h"
#include "server/session_progress.h"
#include "server/session_rules.h"
#include "server/store.h"
#include "server/tickets.h"

namespace server {
namespace {

using nlohmann::json;

// Connections for the request threads: one per request at a time, kept for
// reuse. A connection goes back only when it is fit for the next request:
// one that an exception passed while it was held, that was left in a
// transaction or whose server went away is closed, and the next request
// opens a fresh one. So the service comes back by itself with its database.
class ConnectionPool {
public:
    explicit ConnectionPool(std::string url) : url_(std::move(url)) {}
    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<Database> db)
            : pool_(pool), db_(std::move(db)), exceptions_(std::uncaught_exceptions()) {}
        ~Lease() {
            if (db_ && std::uncaught_exceptions() == exceptions_) pool_.give_back(std::move(db_));
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Database& operator*() { return *db_; }

    private:
        ConnectionPool& pool_;
        std::unique_ptr<Database> db_;
        int exceptions_;  // in flight when it was taken: one more on the way out means it failed
    };
    Lease take() {
        for (;;) {
            std::unique_ptr<Database> db;
            {
                std::lock_guard lock(mutex_);
                if (idle_.empty()) break;
                db = std::move(idle_.back());
                idle_.pop_back();
            }
            if (db->usable()) return Lease(*this, std::move(db));
        }
        return Lease(*this, open_database(url_));
    }

private:
    void give_back(std::unique_ptr<Database> db) {
        if (!db->usable()) return;
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(db));
    }
    std::string url_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Database>> idle_;
};

// The routes, answering one whole request at a time from the front.
class Router final : public httplib::Server {
public:
    using httplib::Server::process_request;
};

void reply(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void fail(httplib::Response& res, int status, const std::string& message) {
    reply(res, status, {{"error", message}});
}

enum class Method { get, post, put };

// The client's address: the connection's, or on a connection from a trusted proxy the hop it reported.
std::string client_of(const httplib::Request& req, const std::vector<std::string>& proxies) {
    std::string hops;
    for (std::size_t i = 0; i < req.get_header_value_count("X-Forwarded-For"); ++i)
        hops.append(i ? "," : "").append(req.get_header_value("X-Forwarded-For", i));
    return client_address(req.remote_addr, hops, proxies);
}

}  // namespace

struct Api::State {
    explicit State(ApiConfig c)
        : config(std::move(c)),
          pool(config.db_url),
          by_address(config.address_per_second, config.address_burst),
          by_account(config.account_per_second, config.account_burst),
          signups(config.signups_per_second, config.signups_burst) {}
    ApiConfig config;
    ConnectionPool pool;
    RateLimiter by_address, by_account, signups;
    std::optional<TicketSigner> signer;  // once the schema is there

    [[nodiscard]] bool known_board(const std::string& id) const {
        for (const auto& b : config.leaderboards)
            if (b.id == id) return true;
        return false;
    }

    // The account the request's secret names; replies itself when there is none.
    std::optional<Account> account(Store& store, const httplib::Request& req, httplib::Response& res,
                                   std::string* hash_out = nullptr) {
        const auto secret = bearer_secret(req.get_header_value("Authorization"));
        if (!secret) {
            fail(res, 401, "send the account secret as 'Authorization: Bearer <64 hex digits>'");
            return std::nullopt;
        }
        const std::string hash = sha256_hex(*secret);
        if (hash_out) *hash_out = hash;
        if (!by_account.allow(hash)) {
            fail(res, 429, "too many requests for this account; wait a little");
            return std::nullopt;
        }
        auto a = store.account(hash);
        if (!a && !hash_out) fail(res, 401, "no account has this secret; sign in first");
        return a;
    }

    // The routes, one request each (kRoutes lists them with their method and path).
    void health(const httplib::Request& req, httplib::Response& res);
    void sign_in(const httplib::Request& req, httplib::Response& res);
    void me(const httplib::Request& req, httplib::Response& res);
    void rename(const httplib::Request& req, httplib::Response& res);
    void saves(const httplib::Request& req, httplib::Response& res);
    void issue_tickets(const httplib::Request& req, httplib::Response& res);
    void take_session(const httplib::Request& req, httplib::Response& res);
    void session_verdict(const httplib::Request& req, httplib::Response& res);
    void leaderboard(const httplib::Request& req, httplib::Response& res);
    void achievement_list(const httplib::Request& req, httplib::Response& res);

    using Handler = void (State::*)(const httplib::Request&, httplib::Response&);
    struct Route {
        Method method;
        const char* pattern;  // a path, or a regular expression whose groups are in req.matches
        Handler handle;
    };
    static const std::array<Route, 10> kRoutes;
};

// Each method's routes are tried in this order.
const std::array<Api::State::Route, 10> Api::State::kRoutes{{
    {Method::get, "/v1/health", &State::health},
    {Method::post, "/v1/sign-in", &State::sign_in},
    {Method::get, "/v1/me", &State::me},
    {Method::put, "/v1/me/name", &State::rename},
    {Method::get, "/v1/me/saves", &State::saves},
    {Method::post, "/v1/tickets", &State::issue_tickets},
    {Method::post, "/v1/sessions", &State::take_session},
    {Method::get, R"(/v1/sessions/(\d{1,18}))", &State::session_verdict},
    {Method::get, R"(/v1/leaderboards/([A-Za-z0-9_.\-]{1,64}))", &State::leaderboard},
    {Method::get, "/v1/achievements", &State::achievement_list},
}};

void Api::State::health(const httplib::Request&, httplib::Response& res) {
    auto db = pool.take();
    reply(res, 200, {{"ok", true}, {"queued", Store(*db).queued_sessions()}});
}

void Api::State::sign_in(const httplib::Request& req, httplib::Response& res) {
    const NameRequest body = read_name_request(req.body, false);
    if (!body.ok()) return fail(res, 400, body.error);
    auto db = pool.take();
    Store store(*db);
    std::string hash;
    auto known = account(store, req, res, &hash);
    if (res.status >= 400) return;
    bool created = false;
    if (!known) {
        if (!signups.allow(client_of(req, config.trusted_proxies)))
            return fail(res, 429, "too many new accounts from this address");
        // Without a name the server gives one of its own; a name given follows the rule a rename does.
        known = store.sign_in(hash, body.name, created);
        if (!known) return fail(res, 400, kNameTaken);
    }
    reply(res, created ? 201 : 200, {{"player_id", known->id}, {"name", known->name}, {"created", created}});
}

void Api::State::me(const httplib::Request& req, httplib::Response& res) {
    auto db = pool.take();
    Store store(*db);
    if (auto a = account(store, req, res)) reply(res, 200, {{"player_id", a->id}, {"name", a->name}});
}

void Api::State::rename(const httplib::Request& req, httplib::Response& res) {
    const NameRequest body = read_name_request(req.body, true);
    if (!body.ok()) return fail(res, 400, body.error);
    auto db = pool.take();
    Store store(*db);
    if (auto a = account(store, req, res)) {
        if (!store.rename(a->id, *body.name)) return fail(res, 400, kNameTaken);
        reply(res, 200, {{"player_id", a->id}, {"name", *body.name}});
    }
}

void Api::State::saves(const httplib::Request& req, httplib::Response& res) {
    auto db = pool.take();
    Store store(*db);
    if (auto a = account(store, req, res)) reply(res, 200, {{"saves", a->saves}});
}

void Api::State::issue_tickets(const httplib::Request& req, httplib::Response& res) {
    const TicketRequest body = read_ticket_request(req.body);
    if (!body.ok()) return fail(res, 400, body.error);
    auto db = pool.take();
    Store store(*db);
    auto a = account(store, req, res);
    if (!a) return;
    json tickets = json::array();
    for (const TicketRecord& r : store.issue_tickets(a->id, body.count, config.tickets_held, config.ticket_lifetime_ms))
        tickets.push_back(signer->sign({r.id, r.account_id, r.issued_ms, r.expires_ms, r.seed}));
    reply(res, 200, {{"tickets", tickets}, {"server_ms", server_now_ms()}});
}

void Api::State::take_session(const httplib::Request& req, httplib::Response& res) {
    SessionUpload up = read_session_upload(req.body, config.max_replay_bytes);
    if (!up.ok()) return fail(res, up.error.find("larger") != std::string::npos ? 413 : 400, up.error);
    auto db = pool.take();
    Store store(*db);
    auto a = account(store, req, res);
    if (!a) return;
    // A later part sends only what came after the part it carries on: the whole is made here.
    if (up.continues) {
        const auto part = store.part_to_carry_on(a->id, up.continues->session);
        const std::string whole = part && replay_frames(*part) == up.continues->frames
                                      ? app::online::carried_on(*part, up.continues->frames, up.replay)
                                      : "";
        if (whole.empty())
            return fail(res, 409,
                        "the part this upload carries on is not its session's latest kept part, or it does not "
                        "carry it on; send the session whole");
        up.replay = whole;
        read_session_lines(up);
    }
    // A banned account still signs in, so its game can show why its sessions go nowhere.
    if (a->banned)
        return fail(res, 403,
                    "this account is banned" + (a->ban_reason.empty() ? "" : " (" + a->ban_reason + ")") +
                        ": its sessions are not taken");
    // Every session is one the server opened for this account, no longer than real time allows.
    const auto signed_ticket = signer->check(up.ticket);
    if (!signed_ticket || signed_ticket->account_id != a->id || !store.ticket(signed_ticket->id))
        return fail(res, 400,
                    "a session must carry a ticket this server gave this account (POST /v1/tickets) in its "
                    "'# ticket' line");
    if (up.frames > frames_allowed(server_now_ms() - signed_ticket->issued_ms))
        return fail(res, 400, "the session claims more frames than real time allowed since its ticket");
    if (!store.spend_ticket(signed_ticket->id, session_key(up.replay)))
        return fail(res, 409, "this session's ticket opened another session; each session needs its own");
    if (store.kept_bytes(a->id) + static_cast<std::int64_t>(up.replay.size()) > config.account_storage_bytes)
        return fail(res, 429, "this account's sessions fill its room on the server; wait until they are judged");
    json claims = json::array();
    for (const app::ScorePost& p : up.scores) claims.push_back({{"board", p.board}, {"score", p.score}});
    const std::int64_t id =
        store.add_session(a->id, sha256_hex(req.body), up.replay, claims.dump(), up.ongoing, signed_ticket->id);
    reply(res, 202, {{"session", id}, {"status", "queued"}});
}

void Api::State::session_verdict(const httplib::Request& req, httplib::Response& res) {
    auto db = pool.take();
    Store store(*db);
    auto a = account(store, req, res);
    if (!a) return;
    const auto s = store.session(a->id, std::stoll(req.matches[1].str()));
    if (!s) return fail(res, 404, "this account has no such session");
    json body = {
        {"session", s->id}, {"status", s->status == "verifying" ? "queued" : s->status}, {"frames", s->frames}};
    if (!s->reason.empty()) body["reason"] = s->reason;
    if (!s->message.empty()) body["message"] = s->message;
    reply(res, 200, body);
}

void Api::State::leaderboard(const httplib::Request& req, httplib::Response& res) {
    const std::string board = req.matches[1].str();
    if (!known_board(board)) return fail(res, 404, "there is no leaderboard '" + board + "'");
    const std::string first = req.get_param_value("first"), limit = req.get_param_value("limit");
    const Range range =
        read_range(req.has_param("first") ? &first : nullptr, req.has_param("limit") ? &limit : nullptr);
    if (!range.ok()) return fail(res, 400, range.error);
    auto db = pool.take();
    Store store(*db);
    json entries = json::array();
    for (const BoardEntry& e : store.leaderboard(board, range.first, range.limit))
        entries.push_back({{"rank", e.rank}, {"name", e.name}, {"score", e.score}});
    json body = {{"entries", entries}};
    if (req.has_header("Authorization")) {
        auto a = account(store, req, res);
        if (!a) return;
        const auto mine = store.player_entry(board, a->id);
        body["player"] = mine ? json{{"rank", mine->rank}, {"name", mine->name}, {"score", mine->score}}
                              : json{{"rank", nullptr}, {"name", a->name}, {"score", nullptr}};
    }
    reply(res, 200, body);
}

void Api::State::achievement_list(const httplib::Request& req, httplib::Response& res) {
    auto db = pool.take();
    Store store(*db);
    auto a = account(store, req, res);
    if (!a) return;
    const auto kept = store.achievements(a->id);
    json list = json::array();
    for (const runtime::ServiceItem& item : config.achievements) {
        int steps = 0;
        double percent = 0;
        for (const AchievementState& k : kept)
            if (k.id == item.id) {
                steps = item.steps > 0 ? std::min(k.steps_done, item.steps) : k.steps_done;
                percent = k.percent;
            }
        // One without steps is unlocked by its first increment, as on the phone.
        if (item.steps == 0 && steps > 0) percent = 100;
        runtime::AchievementProgress view{item, steps, percent};
        list.push_back({{"id", item.id},
                        {"title", item.title},
                        {"steps", item.steps},
                        {"steps_done", steps},
                        {"progress", view.progress()},
                        {"unlocked", view.unlocked()}});
    }
    reply(res, 200, {{"achievements", list}});
}

Api::Api(ApiConfig config) : state_(std::make_unique<State>(std::move(config))), http_(std::make_unique<Router>()) {
    {
        auto db = state_->pool.take();
        Store store(*db);
        store.create_schema();
        state_->signer.emplace(store.server_secret("ticket_key", new_ticket_key));
    }
    State& st = *state_;
    httplib::Server& http = *http_;
    const std::size_t max_body = st.config.max_replay_bytes * 2 + 64 * 1024;
    http.set_payload_max_length(max_body);
    FrontLimits limits = st.config.front;
    limits.max_body_bytes = max_body;
    front_ = std::make_unique<HttpFront>(
        [&router = static_cast<Router&>(http)](httplib::Stream& request, bool last, bool& closed) {
            return router.process_request(request, last, closed, nullptr);
        },
        limits);

    http.set_pre_routing_handler([&st](const httplib::Request& req, httplib::Response& res) {
        const std::string origin = req.get_header_value("Origin");
        if (!origin.empty() && origin == st.config.web_origin) {
            res.set_header("Access-Control-Allow-Origin", origin);
            res.set_header("Vary", "Origin");
            res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
            res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, OPTIONS");
            res.set_header("Access-Control-Max-Age", "600");
        }
        if (req.method == "OPTIONS") {
            res.status = origin.empty() || origin != st.config.web_origin ? 403 : 204;
            return httplib::Server::HandlerResponse::Handled;
        }
        if (!st.by_address.allow(client_of(req, st.config.trusted_proxies))) {
            fail(res, 429, "too many requests from this address; wait a little");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_exception_handler([](const httplib::Request& req, httplib::Response& res, const std::exception_ptr& e) {
        const ErrorReply r = error_reply(e);
        log_line(std::to_string(r.status) + " " + log_field(req.method) + " " + log_field(req.path) + ": " + r.log);
        fail(res, r.status, r.message);
    });
    if (st.config.log_requests)
        // Method, path and status only: the secret travels in a header, never logged.
        http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            log_line(log_field(req.remote_addr) + " " + log_field(req.method) + " " + log_field(req.path) + " " +
                     std::to_string(res.status));
        });

    for (const State::Route& r : State::kRoutes) {
        const httplib::Server::Handler handle = [&st, of = r.handle](const httplib::Request& req,
                                                                     httplib::Response& res) { (st.*of)(req, res); };
        switch (r.method) {
            case Method::get:
                http.Get(r.pattern, handle);
                break;
            case Method::post:
                http.Post(r.pattern, handle);
                break;
            case Method::put:
                http.Put(r.pattern, handle);
                break;
        }
    }
}

Api::~Api() = default;

int Api::bind(const std::string& host, int port, std::string* why) {
    std::string reason;
    const int bound = front_->bind(host, port, reason);
    if (why) *why = reason;
    return bound;
}

bool Api::serve() {
    return front_->serve();
}

void Api::stop() {
    front_->stop();
}

}  // namespace server
