#pragma once
// What the server keeps, as operations on one database connection: accounts
// (known by their secret's hash), uploaded sessions and their verification
// queue, each account's last verified saves, best verified scores per board
// and achievements, and the moderators' marks on them (hidden entries,
// banned accounts).

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "replay/service_posts.h"
#include "server/database.h"
#include "server/session_progress.h"

namespace server {

struct Account {
    std::int64_t id = 0;
    std::string name;
    std::string saves;  // the last verified saves, as saves_text()
    bool banned = false;
    std::string ban_reason;
};

struct SessionRecord {
    std::int64_t id = 0;
    std::int64_t account_id = 0;
    std::string status;  // queued, verifying (SQLite), verified, refused or superseded
    std::string reason;  // a refusal's code: stale_start, score_mismatch, unreadable, rejected_run, not_extending
    std::string message;
    std::string replay;
    std::string claims;  // the claimed score posts, as JSON
    long frames = 0;
};

struct BoardEntry {
    int rank = 0;
    std::string name;
    double score = 0;
    std::int64_t account_id = 0;
    std::int64_t session_id = 0;  // the session that posted the score
};

// What a moderator's mark did: it was made, it was there already, or there
// was nothing to mark.
enum class Marked { changed, unchanged, nothing };

struct AchievementState {
    std::string id;
    int steps_done = 0;
    double percent = 0;
};

struct Verdict {
    bool accepted = false;
    std::string reason, message;
    long frames = 0;
    long frames_played = 0;  // of them, the ones re-run for this verdict
    double cpu_seconds = 0;
    std::string end_saves;
    std::int64_t clock_end_ms = 0;  // where the session left the clock (UTC), when it says
    std::vector<app::ScorePost> scores;
    std::vector<app::AchievementPost> achievements;
};

class Store {
public:
    explicit Store(Database& db) : db_(db) {}

    // Creates the tables and indexes that are missing.
    void create_schema();

    // The account of this secret hash, made when there is none: under
    // `name` (which must follow the name rule), or without one under
    // "Player" and a short code of its own. nullopt when the account would
    // be new and `name` is taken: another account's name looks like it.
    std::optional<Account> sign_in(const std::string& secret_hash, const std::optional<std::string>& name,
                                   bool& created);
    std::optional<Account> account(const std::string& secret_hash);
    // False, changing nothing, when another account's name looks like `name`.
    [[nodiscard]] bool rename(std::int64_t account_id, const std::string& name);

    // Keeps an upload for verification; the same upload twice gives the first's id.
    // An ongoing one is the part played so far of a session still being played.
    // `ticket` names the session it belongs to (its parts share it); without
    // one, the digest of its start does.
    std::int64_t add_session(std::int64_t account_id, const std::string& digest, const std::string& replay,
                             const std::string& claims, bool ongoing = false, const std::string& ticket = "");

    // The secret named `name`, made (by `make`) the first time it is asked
    // for and kept, the same for every server process on this database.
    template <class Make>
    std::string server_secret(const std::string& name, Make&& make);

    // Tickets for new sessions of the account, up to `count`, so that it
    // holds no more than `max_held` unspent ones, each good for `lifetime_ms`.
    std::vector<TicketRecord> issue_tickets(std::int64_t account_id, int count, int max_held, std::int64_t lifetime_ms);
    std::optional<TicketRecord> ticket(const std::string& id);
    // Spends the ticket on the session whose start lines digest to
    // `start_digest`: true for its first upload and every later part of the
    // same session; false when it opened another session before.
    bool spend_ticket(const std::string& id, const std::string& start_digest);
    // The bytes of replays the account's sessions keep.
    std::int64_t kept_bytes(std::int64_t account_id);

    // Verification CPU an account may take in any hour, in milliseconds (0:
    // no bound); an account past it waits while others are judged.
    void set_cpu_budget(std::int64_t ms_per_hour) { cpu_budget_ms_ = ms_per_hour; }
    std::optional<SessionRecord> session(std::int64_t account_id, std::int64_t session_id);
    // The replay of the account's upload `session_id`, when a later part of
    // its session may carry it on: an ongoing part, the latest of its
    // session, its text still kept.
    std::optional<std::string> part_to_carry_on(std::int64_t account_id, std::int64_t session_id);
    std::int64_t queued_sessions();

    // Takes the oldest queued session of an account with no older one queued,
    // judges it with `judge` (given the account's saves, and the UploadContext
    // when it takes one) and keeps the
    // verdict. A part of a session that a later queued part of it carries
    // on is passed over as superseded; a part that does not carry on what
    // was verified of its session is refused without a re-run. Of a
    // session already partly verified only the posts it adds count, and
    // only its last part (not ongoing) moves the account's saves. On PostgreSQL the session row stays locked (SKIP
    // LOCKED) while it is judged, so any number of verifiers share the queue. False when nothing was waiting.
    template <class Judge>
    bool verify_next(Judge&& judge);

    // The public board and ranks: a hidden entry, or any of a banned account,
    // is left out and counts in no one's rank.
    std::vector<BoardEntry> leaderboard(const std::string& board, int first, int limit);
    std::optional<BoardEntry> player_entry(const std::string& board, std::int64_t account_id);
    std::vector<AchievementState> achievements(std::int64_t account_id);

    // Moderation (store_moderation.cpp).
    // Adds the moderation marks to a database made before them, and
    // nothing else: a server may be running on it.
    void ensure_moderation_schema();
    std::optional<Account> account_by_id(std::int64_t account_id);
    // `nothing` when the account has no entry on the board.
    Marked set_entry_hidden(const std::string& board, std::int64_t account_id, bool hidden);
    // A ban keeps the account, its sign-in and its scores, hides every entry
    // of it and refuses its uploads; banning again replaces only the reason,
    // when one is given.
    Marked set_banned(std::int64_t account_id, bool banned, const std::string& reason = "");
    std::int64_t entry_count(std::int64_t account_id);
    // The replay text that posted an entry's score, as verified: the posting
    // session's, or when that is not kept whole, its session's last verified
    // part (which carries it on); nullopt when neither is kept.
    std::optional<std::string> posting_replay(std::int64_t session_id);

private:
    struct Claimed {
        std::int64_t session_id = 0, account_id = 0;
        std::string replay, claims, saves;
        std::string key;  // the ticket's id, else session_key()
        bool ongoing = false;
        std::optional<SessionProgress> progress;  // what was verified of its session before
        std::optional<TicketRecord> ticket;
        std::int64_t uploaded_ms = 0;
        std::int64_t clock_end_ms = 0;  // the account's, before this session
    };
    std::optional<Claimed> next_queued();
    // The verdict on an upload that needs no re-run: one that does not carry on its session.
    static std::optional<Verdict> verdict_without_rerun(const Claimed& c);
    template <class Judge>
    static Verdict judged(const Claimed& c, Judge& judge) {
        if (auto v = verdict_without_rerun(c)) return *v;
        if constexpr (std::is_invocable_v<Judge&, const std::string&, const std::string&, const std::string&,
                                          const UploadContext&>)
            return judge(c.replay, c.claims, c.saves,
                         UploadContext{c.ongoing, c.progress, true, c.ticket, c.uploaded_ms, c.clock_end_ms});
        else
            return judge(c.replay, c.claims, c.saves);
    }
    void keep_verdict(const Claimed& c, const Verdict& v);
    // Lets go of replays nothing needs any more: kept are those behind a
    // board entry, the account's latest sessions and any still to be judged.
    void prune_replays(std::int64_t account_id);
    void mark_verifying(std::int64_t session_id, bool verifying);
    void add_column_if_missing(const std::string& table, const std::string& column, const std::string& type);
    bool has_column(const std::string& table, const std::string& column);
    void add_moderation_columns();
    void fill_name_keys();

    Database& db_;
    std::int64_t cpu_budget_ms_ = 0;
};

template <class Make>
std::string Store::server_secret(const std::string& name, Make&& make) {
    const auto known = db_.query("SELECT value FROM server_secrets WHERE name = ?", {name});
    if (!known.empty()) return known[0].text(0);
    Transaction t(db_);
    db_.query("INSERT INTO server_secrets (name, value) VALUES (?, ?) ON CONFLICT (name) DO NOTHING",
              {name, std::string(make())});
    t.commit();
    return db_.query("SELECT value FROM server_secrets WHERE name = ?", {name}).at(0).text(0);
}

template <class Judge>
bool Store::verify_next(Judge&& judge) {
    if (db_.engine() == Engine::postgresql) {
        Transaction t(db_);
        const auto c = next_queued();
        if (!c) {
            t.commit();
            return false;
        }
        keep_verdict(*c, judged(*c, judge));
        t.commit();
        return true;
    }
    // SQLite has one writer at a time: the session is marked as being judged
    // in one short transaction, judged outside any, and its verdict kept in another.
    std::optional<Claimed> c;
    {
        Transaction t(db_);
        c = next_queued();
        if (c) mark_verifying(c->session_id, true);
        t.commit();
    }
    if (!c) return false;
    Verdict v;
    try {
        v = judged(*c, judge);
    } catch (...) {
        mark_verifying(c->session_id, false);
        throw;
    }
    Transaction t(db_);
    keep_verdict(*c, v);
    t.commit();
    return true;
}

}  // namespace server
