/*
 * Keeps accounts, tickets, uploaded sessions, scores and achievements in one SQL database, with
 * the same methods serving SQLite and PostgreSQL. A session enters through add_session, is claimed
 * by next_queued and is settled by keep_verdict, whose saves, clock and progress are what the
 * account's next claim starts from. Session ids stand for upload order throughout. next_queued and
 * keep_verdict open no transaction of their own: the caller has to hold one around them for
 * PostgreSQL's row lock to last and for a verdict's writes to land together.
 */
#include "server/store.h"

#include <nlohmann/json.hpp>

#include "server/name_rule.h"
#include "server/secret_hash.h"
#include "server/server_clock.h"
#include "server/tickets.h"

namespace server {
namespace {

std::int64_t now_ms() {
    return server_now_ms();
}

// Sessions whose replays stay after they are judged, besides those behind
// a board entry: the account's latest, which a player or an admin may ask about.
constexpr int kKeptLatest = 4;
constexpr std::int64_t kHourMs = 3'600'000;
// The entries the public sees, of scores s joined with their accounts a.
constexpr const char* kListed = " s.hidden = 0 AND a.banned = 0";

constexpr int kNewNameAttempts = 32;

// A new account's own name: "Player" and four hex digits of its secret's
// hash; when that is taken, other digits, and more of them as the tries go on.
std::string new_player_name(const std::string& secret_hash, int attempt) {
    // The first try shows digits of the stored hash itself; later tries hash it again with the
    // attempt number, so a given secret gets the same candidates in the same order each time.
    if (attempt == 0) return "Player " + secret_hash.substr(0, 4);
    // Tries 1 to 7 use 4 digits, 8 to 15 use 6, and the last ones, 24 to 31, use 10, so crowded
    // short names give way to a much larger space.
    const std::size_t digits = 4 + 2 * static_cast<std::size_t>(attempt / 8);
    return "Player " + sha256_hex(secret_hash + "#" + std::to_string(attempt)).substr(0, digits);
}

}  // namespace

// Can run at every start: what exists already is left as it is. The order matters, since an index
// over an added column can only be made after that column.
void Store::create_schema() {
    const bool pg = db_.engine() == Engine::postgresql;
    // Both forms hand out growing ids, which the queue, the superseding of parts and the pruning
    // of replays rely on when they compare ids to tell earlier from later.
    const std::string key = pg ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
    const std::string real = pg ? "DOUBLE PRECISION" : "REAL";
    // A statement of literals alone split over lines is in parentheses: one
    // string, not a list missing its commas.
    const std::vector<std::string> statements = {
        "CREATE TABLE IF NOT EXISTS accounts (id " + key +
            ", secret_hash TEXT NOT NULL UNIQUE, name TEXT NOT NULL, saves TEXT NOT NULL DEFAULT '',"
            " created_ms BIGINT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS sessions (id " + key +
            ", account_id BIGINT NOT NULL REFERENCES accounts(id), digest TEXT NOT NULL, replay TEXT NOT NULL,"
            " claims TEXT NOT NULL, status TEXT NOT NULL, reason TEXT NOT NULL DEFAULT '',"
            " message TEXT NOT NULL DEFAULT '', frames BIGINT NOT NULL DEFAULT 0, cpu_ms BIGINT NOT NULL DEFAULT 0,"
            " uploaded_ms BIGINT NOT NULL, UNIQUE (account_id, digest))",
        "CREATE INDEX IF NOT EXISTS sessions_queued ON sessions (status, id)",
        "CREATE INDEX IF NOT EXISTS sessions_by_account ON sessions (account_id, status, id)",
        "CREATE TABLE IF NOT EXISTS scores (account_id BIGINT NOT NULL REFERENCES accounts(id), board TEXT NOT NULL,"
        " score " +
            real + " NOT NULL, session_id BIGINT NOT NULL, PRIMARY KEY (account_id, board))",
        "CREATE INDEX IF NOT EXISTS scores_by_board ON scores (board, score DESC, session_id)",
        ("CREATE TABLE IF NOT EXISTS session_progress (account_id BIGINT NOT NULL REFERENCES accounts(id),"
         " session_key TEXT NOT NULL, frames BIGINT NOT NULL, scores BIGINT NOT NULL, achievements BIGINT NOT NULL,"
         " digest TEXT NOT NULL, done INTEGER NOT NULL, PRIMARY KEY (account_id, session_key))"),
        ("CREATE TABLE IF NOT EXISTS tickets (id TEXT PRIMARY KEY, account_id BIGINT NOT NULL REFERENCES accounts(id),"
         " issued_ms BIGINT NOT NULL, expires_ms BIGINT NOT NULL, seed TEXT NOT NULL,"
         " start_digest TEXT NOT NULL DEFAULT '')"),
        "CREATE INDEX IF NOT EXISTS tickets_by_account ON tickets (account_id, start_digest, expires_ms)",
        "CREATE TABLE IF NOT EXISTS server_secrets (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS achievements (account_id BIGINT NOT NULL REFERENCES accounts(id),"
        " id TEXT NOT NULL, steps_done INTEGER NOT NULL DEFAULT 0, percent " +
            real + " NOT NULL DEFAULT 0, PRIMARY KEY (account_id, id))",
    };
    for (const std::string& s : statements) db_.query(s);
    // Columns added since the first release of the schema.
    add_column_if_missing("sessions", "session_key", "TEXT NOT NULL DEFAULT ''");
    // The added NOT NULL columns carry a default because the table may already hold rows, which
    // need a value; SQLite refuses such a column without one.
    add_column_if_missing("sessions", "ongoing", "INTEGER NOT NULL DEFAULT 0");
    add_column_if_missing("sessions", "judged_ms", "BIGINT NOT NULL DEFAULT 0");
    add_column_if_missing("sessions", "bytes", "BIGINT NOT NULL DEFAULT 0");
    add_column_if_missing("accounts", "clock_end_ms", "BIGINT NOT NULL DEFAULT 0");
    add_column_if_missing("accounts", "judged_ms", "BIGINT NOT NULL DEFAULT 0");
    db_.query("CREATE INDEX IF NOT EXISTS sessions_judged ON sessions (account_id, judged_ms)");
    add_moderation_columns();
    db_.query("CREATE INDEX IF NOT EXISTS sessions_by_key ON sessions (account_id, session_key, status, id)");
    // No two names on the board look alike (server/name_rule.h): each key is unique.
    add_column_if_missing("accounts", "name_skeleton", "TEXT");
    // Both key columns may be NULL. A unique index lets many NULLs stand side by side, so accounts
    // without a key do not clash with each other.
    add_column_if_missing("accounts", "name_cased_skeleton", "TEXT");
    db_.query("CREATE UNIQUE INDEX IF NOT EXISTS accounts_by_skeleton ON accounts (name_skeleton)");
    db_.query("CREATE UNIQUE INDEX IF NOT EXISTS accounts_by_cased_skeleton ON accounts (name_cased_skeleton)");
    // Runs after the unique indexes exist, so they hold for the keys filled in here too.
    fill_name_keys();
    // SQLite is served by one process: a session it was judging when it
    // stopped goes back into the queue.
    if (!pg) db_.query("UPDATE sessions SET status = 'queued' WHERE status = 'verifying'");
}

// Table, column and type are joined into the statement as text, because identifiers cannot be
// bound as parameters; pass literals, as create_schema does.
void Store::add_column_if_missing(const std::string& table, const std::string& column, const std::string& type) {
    // Looked up first: on PostgreSQL even an ALTER with nothing to add waits
    // for the table's lock, behind any verifier's open transaction.
    if (has_column(table, column)) return;
    // IF NOT EXISTS covers another process adding the column between the lookup above and this
    // statement. SQLite's ALTER TABLE has no such clause, so there the lookup alone decides.
    if (db_.engine() == Engine::postgresql)
        db_.query("ALTER TABLE " + table + " ADD COLUMN IF NOT EXISTS " + column + " " + type);
    else
        db_.query("ALTER TABLE " + table + " ADD COLUMN " + column + " " + type);
}

bool Store::has_column(const std::string& table, const std::string& column) {
    // Limited to the current schema, so that a table of the same name in another schema of the
    // database does not count.
    if (db_.engine() == Engine::postgresql)
        return !db_.query(
                       "SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema()"
                       " AND table_name = ? AND column_name = ?",
                       {table, column})
                    .empty();
    return !db_.query("SELECT 1 FROM pragma_table_info(?) WHERE name = ?", {table, column}).empty();
}

// Accounts kept from before names were told apart by their look get their
// keys here, oldest first. Of two that look alike the older keeps the key;
// the other keeps its name, keyless (so blocking no one), until renamed.
// Each start tries those again: a key its owner gave up is taken then.
void Store::fill_name_keys() {
    const std::string keyless = "(name_skeleton IS NULL OR name_cased_skeleton IS NULL)";
    // With no keyless account the method ends here, without opening a transaction or taking the
    // table lock.
    if (db_.query("SELECT 1 FROM accounts WHERE " + keyless + " LIMIT 1").empty()) return;
    Transaction t(db_);
    // One process fills at a time, and no sign-in or rename comes between.
    if (db_.engine() == Engine::postgresql) db_.query("LOCK TABLE accounts IN SHARE ROW EXCLUSIVE MODE");
    // The last id seen. Accounts that lose their key to a look-alike stay keyless and would match
    // the query again, so without this cursor the loop would never end.
    std::int64_t after = 0;
    for (;;) {
        const auto rows =
            db_.query("SELECT id, name FROM accounts WHERE " + keyless + " AND id > ? ORDER BY id LIMIT 1000", {after});
        if (rows.empty()) break;
        for (const Row& r : rows) {
            after = r.integer(0);
            const NameKeys keys = name_keys(r.text(1));
            // The two keys are filled separately, so an account may gain one and still lack the
            // other. The update leaves a key that is already set alone, and skips one that some
            // account holds; going by id gives the older account the first claim.
            for (const auto& [column, key] : {std::pair<std::string, std::string>{"name_skeleton", keys.skeleton},
                                              {"name_cased_skeleton", keys.cased_skeleton}})
                db_.query("UPDATE accounts SET " + column + " = ? WHERE id = ? AND " + column +
                              " IS NULL AND NOT EXISTS (SELECT 1 FROM accounts WHERE " + column + " = ?)",
                          {key, after, key});
        }
    }
    t.commit();
}

// Finds the secret's account or makes one. `created` is true only when this call inserted the row.
// With a name given there is one try, and nullopt means its look is taken; without one, generated
// names are tried in turn.
std::optional<Account> Store::sign_in(const std::string& secret_hash, const std::optional<std::string>& name,
                                      bool& created) {
    created = false;
    // The usual case, a returning player, ends here without a write.
    if (auto a = account(secret_hash)) return a;
    for (int attempt = 0; attempt < kNewNameAttempts; ++attempt) {
        const std::string chosen = name ? *name : new_player_name(secret_hash, attempt);
        const NameKeys keys = name_keys(chosen);
        Transaction t(db_);
        // Nothing is made when the secret's account exists or the name's look is taken.
        const auto rows = db_.query(
            "INSERT INTO accounts (secret_hash, name, name_skeleton, name_cased_skeleton, created_ms)"
            " VALUES (?, ?, ?, ?, ?) ON CONFLICT DO NOTHING RETURNING id",
            {secret_hash, chosen, keys.skeleton, keys.cased_skeleton, now_ms()});
        t.commit();
        // ON CONFLICT DO NOTHING covers the secret's hash and both name keys alike, so an empty
        // result does not say which of them clashed; the lookup below settles it.
        created = !rows.empty();
        if (auto a = account(secret_hash)) return a;  // made now, or just before by another request
        // The secret still has no account, so it was the name that clashed. A chosen name is not
        // replaced by another one.
        if (name) return std::nullopt;
    }
    throw DatabaseError("no free name for a new account after " + std::to_string(kNewNameAttempts) + " tries");
}

// A banned account is returned as well, with its flag and reason; acting on them is left to the
// caller.
std::optional<Account> Store::account(const std::string& secret_hash) {
    const auto rows =
        db_.query("SELECT id, name, saves, banned, ban_reason FROM accounts WHERE secret_hash = ?", {secret_hash});
    if (rows.empty()) return std::nullopt;
    return Account{rows[0].integer(0), rows[0].text(1), rows[0].text(2), rows[0].integer(3) != 0, rows[0].text(4)};
}

// Returns false when another account holds a name that looks alike, and also when no account has
// this id, since no row is updated in either case.
bool Store::rename(std::int64_t account_id, const std::string& name) {
    const NameKeys keys = name_keys(name);
    // Leaves out the account itself, so a player may change a name to one that looks the same as
    // their present one.
    const std::string others =
        "SELECT 1 FROM accounts o WHERE o.id <> ? AND (o.name_skeleton = ? OR o.name_cased_skeleton = ?)";
    // The check and the update are one statement, which still leaves room for a rename at the same
    // moment on PostgreSQL. The lookup in the handler needs to run outside an open transaction
    // there, because a failed statement makes PostgreSQL reject the rest of its transaction.
    try {
        return !db_.query(
                       "UPDATE accounts SET name = ?, name_skeleton = ?, name_cased_skeleton = ? WHERE id = ?"
                       " AND NOT EXISTS (" +
                           others + ") RETURNING id",
                       {name, keys.skeleton, keys.cased_skeleton, account_id, account_id, keys.skeleton,
                        keys.cased_skeleton})
                    .empty();
    } catch (const DatabaseError&) {
        // PostgreSQL: another account took a name like it at the same moment, and a unique index said so.
        if (!db_.query(others, {account_id, keys.skeleton, keys.cased_skeleton}).empty()) return false;
        // No look-alike was found, so the error had another cause and goes on to the caller.
        throw;
    }
}

// Queues an upload and returns its id. Sending the same replay twice is harmless to the queue: the
// pair of account and digest is unique, and the second call returns the first one's id.
std::int64_t Store::add_session(std::int64_t account_id, const std::string& digest, const std::string& replay,
                                const std::string& claims, bool ongoing, const std::string& ticket) {
    Transaction t(db_);
    // The session key ties the parts of one session together: "ticket:" and the ticket's id when
    // there is one, otherwise a key worked out from the replay. next_queued tells the two apart by
    // that prefix.
    auto rows = db_.query(
        "INSERT INTO sessions (account_id, digest, replay, claims, status, uploaded_ms, session_key, ongoing, bytes)"
        " VALUES (?, ?, ?, ?, 'queued', ?, ?, ?, ?) ON CONFLICT (account_id, digest) DO NOTHING RETURNING id",
        {account_id, digest, replay, claims, now_ms(), ticket.empty() ? session_key(replay) : "ticket:" + ticket,
         std::int64_t{ongoing ? 1 : 0}, static_cast<std::int64_t>(replay.size())});
    if (rows.empty()) {
        // The insert returned nothing, so this replay is already stored; its row is found by the
        // same pair that clashed.
        rows = db_.query("SELECT id FROM sessions WHERE account_id = ? AND digest = ?", {account_id, digest});
    } else if (!ticket.empty()) {
        // Earlier parts of the session still waiting are covered by this one: they need not be kept.
        db_.query(
            "UPDATE sessions SET status = 'superseded', message = ?, replay = '', bytes = 0 WHERE account_id = ? AND"
            " session_key = ? AND status = 'queued' AND ongoing = 1 AND id < ?",
            {std::string("a later part of this session, uploaded before this one was judged, covers it"), account_id,
             "ticket:" + ticket, rows[0].integer(0)});
    }
    t.commit();  // acknowledged only once this is durable
    return rows.at(0).integer(0);
}

// Tops up the account's unspent tickets: it makes at most `count`, and stops once `max_held` are
// held. With 7 held, a count of 5 and a limit of 10, three are made. The result may be empty.
std::vector<TicketRecord> Store::issue_tickets(std::int64_t account_id, int count, int max_held,
                                               std::int64_t lifetime_ms) {
    const std::int64_t now = now_ms();
    Transaction t(db_);
    // An empty start_digest marks a ticket as unspent. Spent and expired tickets do not count
    // towards the limit.
    const std::int64_t held =
        db_.query("SELECT COUNT(*) FROM tickets WHERE account_id = ? AND start_digest = '' AND expires_ms > ?",
                  {account_id, now})
            .at(0)
            .integer(0);
    std::vector<TicketRecord> made;
    for (std::int64_t i = held; i < max_held && static_cast<int>(made.size()) < count; ++i) {
        TicketRecord r{new_ticket_id(), account_id, now, now + lifetime_ms, new_ticket_seed()};
        // The seed is stored as decimal text, since an unsigned value above the signed 64-bit
        // range would not fit a BIGINT; ticket() turns it back with stoull.
        db_.query("INSERT INTO tickets (id, account_id, issued_ms, expires_ms, seed) VALUES (?, ?, ?, ?, ?)",
                  {r.id, account_id, r.issued_ms, r.expires_ms, std::to_string(r.seed)});
        made.push_back(std::move(r));
    }
    t.commit();
    return made;
}

std::optional<TicketRecord> Store::ticket(const std::string& id) {
    const auto rows = db_.query("SELECT id, account_id, issued_ms, expires_ms, seed FROM tickets WHERE id = ?", {id});
    if (rows.empty()) return std::nullopt;
    return TicketRecord{rows[0].text(0), rows[0].integer(1), rows[0].integer(2), rows[0].integer(3),
                        std::stoull(rows[0].text(4))};
}

// Binds a ticket to the first start digest it is spent on. Spending it again with the same digest
// succeeds, so a repeated upload passes, while another digest or an unknown id gives false. The
// digest must not be empty, because that is the mark of an unspent ticket.
bool Store::spend_ticket(const std::string& id, const std::string& start_digest) {
    Transaction t(db_);
    // Matches only an unspent ticket, so the first digest written stays; the read below then shows
    // whose it is.
    db_.query("UPDATE tickets SET start_digest = ? WHERE id = ? AND start_digest = ''", {start_digest, id});
    const auto rows = db_.query("SELECT start_digest FROM tickets WHERE id = ?", {id});
    t.commit();
    return !rows.empty() && rows[0].text(0) == start_digest;
}

std::int64_t Store::kept_bytes(std::int64_t account_id) {
    // SUM over no rows is NULL, which COALESCE turns into 0. Sessions whose replay was dropped
    // have their bytes set to 0 and add nothing.
    return db_.query("SELECT COALESCE(SUM(bytes), 0) FROM sessions WHERE account_id = ?", {account_id})
        .at(0)
        .integer(0);
}

// The account is part of the condition, so a session of another account looks the same to the
// caller as one that does not exist.
std::optional<SessionRecord> Store::session(std::int64_t account_id, std::int64_t session_id) {
    const auto rows = db_.query(
        "SELECT id, account_id, status, reason, message, claims, frames FROM sessions WHERE id = ? AND account_id = ?",
        {session_id, account_id});
    if (rows.empty()) return std::nullopt;
    const Row& r = rows[0];
    return SessionRecord{r.integer(0), r.integer(1), r.text(2), r.text(3),
                         r.text(4),    "",           r.text(5), static_cast<long>(r.integer(6))};
}

// Gives the stored replay of a part that a further upload may extend. It must be unfinished, still
// have its text, not be refused, and be the newest with its session key; otherwise the answer is
// nullopt.
std::optional<std::string> Store::part_to_carry_on(std::int64_t account_id, std::int64_t session_id) {
    const auto rows = db_.query(
        "SELECT s.replay FROM sessions s WHERE s.id = ? AND s.account_id = ? AND s.ongoing = 1 AND s.replay <> ''"
        " AND s.status <> 'refused' AND NOT EXISTS (SELECT 1 FROM sessions l WHERE l.account_id = s.account_id"
        " AND l.session_key = s.session_key AND l.id > s.id)",
        {session_id, account_id});
    if (rows.empty()) return std::nullopt;
    return rows[0].text(0);
}

std::int64_t Store::queued_sessions() {
    return db_.query("SELECT COUNT(*) FROM sessions WHERE status IN ('queued', 'verifying')").at(0).integer(0);
}

// Setting it back to 'queued' keeps the session's id, and with it its place in the account's
// order.
void Store::mark_verifying(std::int64_t session_id, bool verifying) {
    db_.query("UPDATE sessions SET status = ? WHERE id = ?",
              {std::string(verifying ? "verifying" : "queued"), session_id});
}

// Picks the next session to judge and gathers what judging needs. The row stays 'queued': on
// PostgreSQL the row lock keeps other verifiers off until the transaction ends, and mark_verifying
// is what changes the status.
std::optional<Store::Claimed> Store::next_queued() {
    // An account's sessions are judged in upload order: each starts from the one before.
    const std::string lock = db_.engine() == Engine::postgresql ? " FOR UPDATE OF s SKIP LOCKED" : "";
    // Fair across accounts: the account judged longest ago goes first, so
    // one account's backlog never holds back another's session; an account
    // past its CPU budget for the hour waits.
    const std::int64_t now = now_ms();
    // Sums the CPU time of the account's sessions judged within the last hour. With a budget of
    // 60,000 ms, an account at 59,999 may still start a session and one at 60,000 waits, so a
    // single session can run past the budget. A budget of 0 or less switches the clause off.
    const std::string budget =
        cpu_budget_ms_ > 0
            ? " WHERE (SELECT COALESCE(SUM(b.cpu_ms), 0) FROM sessions b WHERE b.account_id = h.account_id"
              " AND b.judged_ms > ?) < ?"
            : "";
    // Has to match the placeholders in `budget`: two values with the clause, none without it.
    std::vector<Value> params;
    if (cpu_budget_ms_ > 0) params = {now - kHourMs, cpu_budget_ms_};
    // Goes round again only after setting aside a part that a later one covers.
    for (;;) {
        // Each account's oldest waiting session, the accounts in turn; the
        // first of them no other verifier holds is taken.
        const auto heads = db_.query(
            "SELECT h.head FROM (SELECT account_id, MIN(id) AS head FROM sessions WHERE status IN ('queued', "
            "'verifying') GROUP BY account_id) h JOIN accounts a ON a.id = h.account_id" +
                budget + " ORDER BY a.judged_ms, h.head LIMIT 16",
            params);
        std::vector<Row> rows;
        // Heads include sessions being verified, but the query below takes only queued ones. An
        // account whose oldest session is under way thus yields no row, and its later sessions
        // wait their turn.
        for (const Row& head : heads) {
            rows = db_.query(
                "SELECT s.id, s.account_id, s.replay, s.claims, s.session_key, s.ongoing, s.uploaded_ms,"
                " a.clock_end_ms FROM sessions s JOIN accounts a ON a.id = s.account_id WHERE s.id = ?"
                " AND s.status = 'queued'" +
                    lock,
                {head.integer(0)});
            if (!rows.empty()) break;
        }
        // None of the up to 16 heads could be claimed, which does not mean that nothing is
        // waiting.
        if (rows.empty()) return std::nullopt;
        Claimed c;
        c.session_id = rows[0].integer(0);
        c.account_id = rows[0].integer(1);
        c.replay = rows[0].text(2);
        c.claims = rows[0].text(3);
        c.key = rows[0].text(4);
        c.ongoing = rows[0].integer(5) != 0;
        c.uploaded_ms = rows[0].integer(6);
        c.clock_end_ms = rows[0].integer(7);
        // The prefix is 7 characters long, so the rest is the ticket's id. An id with no record
        // leaves the ticket empty.
        if (c.key.rfind("ticket:", 0) == 0) c.ticket = ticket(c.key.substr(7));
        // A later part of the same session, already uploaded, re-runs all of this one: only it is judged.
        if (c.ongoing && !c.key.empty() &&
            !db_.query("SELECT 1 FROM sessions WHERE account_id = ? AND session_key = ? AND status = 'queued'"
                       " AND id > ? LIMIT 1",
                       {c.account_id, c.key, c.session_id})
                 .empty()) {
            // Only the status and message change here; the replay's text stays until prune_replays
            // drops it.
            db_.query("UPDATE sessions SET status = 'superseded', message = ? WHERE id = ?",
                      {std::string("a later part of this session, uploaded before this one was judged, covers it"),
                       c.session_id});
            continue;
        }
        // Read only after the claim, so it holds what the account's last accepted, finished
        // session left behind.
        c.saves = db_.query("SELECT saves FROM accounts WHERE id = ?", {c.account_id}).at(0).text(0);
        const auto p = db_.query(
            "SELECT frames, scores, achievements, digest, done FROM session_progress WHERE account_id = ? AND"
            " session_key = ?",
            {c.account_id, c.key});
        // Without a row, no part of this session has been accepted yet, and progress stays empty.
        if (!p.empty())
            c.progress = SessionProgress{static_cast<long>(p[0].integer(0)), static_cast<long>(p[0].integer(1)),
                                         static_cast<long>(p[0].integer(2)), p[0].text(3), p[0].integer(4) != 0};
        return c;
    }
}

// Settles a later part that does not continue what was already judged, which saves a re-run.
// nullopt means the session still has to be played, and so does a session with no accepted part.
std::optional<Verdict> Store::verdict_without_rerun(const Claimed& c) {
    if (!c.progress) return std::nullopt;
    std::string problem = continuation_problem(c.replay, *c.progress);
    if (problem.empty()) return std::nullopt;
    Verdict v;
    v.reason = "not_extending";
    v.message = std::move(problem);
    return v;
}

// Records a verdict and, if the session was accepted, everything that follows from it. Call it
// once per claim: the achievement steps are added to the stored ones, so a second call with the
// same claim would count them again.
void Store::keep_verdict(const Claimed& c, const Verdict& v) {
    const std::int64_t now = now_ms();
    db_.query(
        "UPDATE sessions SET status = ?, reason = ?, message = ?, frames = ?, cpu_ms = ?, judged_ms = ? WHERE id = ?",
        {std::string(v.accepted ? "verified" : "refused"), v.reason, v.message, static_cast<std::int64_t>(v.frames),
         static_cast<std::int64_t>(v.cpu_seconds * 1000), now, c.session_id});
    // Moves the account to the back of the turn order that next_queued goes by, whether the
    // session was accepted or refused.
    db_.query("UPDATE accounts SET judged_ms = ? WHERE id = ?", {now, c.account_id});
    // A refusal leaves the clock, saves, scores and progress as they were, so the account's next
    // session is judged from the last accepted state.
    if (!v.accepted) {
        prune_replays(c.account_id);
        return;
    }
    // The account's clock only moves forward; an earlier end leaves it in place.
    if (v.clock_end_ms > c.clock_end_ms)
        db_.query("UPDATE accounts SET clock_end_ms = ? WHERE id = ?", {v.clock_end_ms, c.account_id});
    // Only the session's last part says where it left the player's files.
    if (!c.ongoing) db_.query("UPDATE accounts SET saves = ? WHERE id = ?", {v.end_saves, c.account_id});
    // Posts an earlier part of the session counted already are not counted twice.
    const SessionProgress before = c.progress.value_or(SessionProgress{});
    // The verdict lists every post since the session's start, and the progress says how many were
    // counted. With 3 counted and 5 in the list, only the posts at index 3 and 4 are written.
    for (std::size_t i = static_cast<std::size_t>(before.scores); i < v.scores.size(); ++i) {
        const app::ScorePost& p = v.scores[i];
        // A board keeps one row per account, replaced only by a strictly higher score. An equal
        // score keeps the earlier session, which is also the one that ranks first among ties.
        db_.query(
            "INSERT INTO scores (account_id, board, score, session_id) VALUES (?, ?, ?, ?) ON CONFLICT (account_id, "
            "board)"
            " DO UPDATE SET score = excluded.score, session_id = excluded.session_id WHERE excluded.score > "
            "scores.score",
            {c.account_id, p.board, p.score, c.session_id});
    }
    for (std::size_t i = static_cast<std::size_t>(before.achievements); i < v.achievements.size(); ++i) {
        const app::AchievementPost& a = v.achievements[i];
        // Steps add up while percent keeps its highest value: 2 steps at 40 followed by a post of
        // 3 steps at 30 gives 5 steps at 40.
        db_.query(
            "INSERT INTO achievements (account_id, id, steps_done, percent) VALUES (?, ?, ?, ?) ON CONFLICT "
            "(account_id, id)"
            " DO UPDATE SET steps_done = achievements.steps_done + excluded.steps_done,"
            " percent = CASE WHEN excluded.percent > achievements.percent THEN excluded.percent"
            " ELSE achievements.percent END",
            {c.account_id, a.id, static_cast<std::int64_t>(a.increment), a.percent});
    }
    // Comes after the scores are written, so a session that has just taken a board entry is
    // already among those whose replays are kept.
    prune_replays(c.account_id);
    // Without a key there is nothing to file the progress under.
    if (c.key.empty()) return;
    // Stores totals since the session's start, not this part's share, because the next part's
    // verdict lists all posts again and skips this many. `done` is 1 once the last part is in.
    db_.query(
        "INSERT INTO session_progress (account_id, session_key, frames, scores, achievements, digest, done)"
        " VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (account_id, session_key) DO UPDATE SET frames = excluded.frames,"
        " scores = excluded.scores, achievements = excluded.achievements, digest = excluded.digest,"
        " done = excluded.done",
        {c.account_id, c.key, static_cast<std::int64_t>(v.frames), static_cast<std::int64_t>(v.scores.size()),
         static_cast<std::int64_t>(v.achievements.size()), part_digest(c.replay, v.frames),
         std::int64_t{c.ongoing ? 0 : 1}});
}

// Drops the text of judged replays, except those behind one of the account's scores, its latest
// few sessions, and the newest session of each key, which part_to_carry_on may still need. The
// bytes are cleared in the same update, so that kept_bytes stays in step with what is stored.
void Store::prune_replays(std::int64_t account_id) {
    db_.query(
        "UPDATE sessions SET replay = '', bytes = 0 WHERE account_id = ? AND bytes > 0"
        " AND status NOT IN ('queued', 'verifying') AND id NOT IN (SELECT session_id FROM scores WHERE account_id = ?)"
        " AND id NOT IN (SELECT id FROM (SELECT id FROM sessions WHERE account_id = ? ORDER BY id DESC LIMIT " +
            std::to_string(kKeptLatest) +
            ") latest) AND id NOT IN (SELECT MAX(id) FROM sessions WHERE account_id = ? GROUP BY session_key)",
        {account_id, account_id, account_id, account_id});
}

// `first` is a rank counted from 1, so it must be at least 1: 11 with a limit of 10 skips ten rows
// and gives ranks 11 to 20. Equal scores get separate ranks, the earlier session first.
std::vector<BoardEntry> Store::leaderboard(const std::string& board, int first, int limit) {
    const auto rows = db_.query(
        std::string("SELECT a.name, s.score, s.account_id, s.session_id FROM scores s JOIN accounts a ON a.id ="
                    " s.account_id WHERE s.board = ? AND") +
            kListed + " ORDER BY s.score DESC, s.session_id ASC LIMIT ? OFFSET ?",
        {board, static_cast<std::int64_t>(limit), static_cast<std::int64_t>(first - 1)});
    std::vector<BoardEntry> out;
    out.reserve(rows.size());
    int rank = first;
    for (const Row& r : rows) out.push_back({rank++, r.text(0), r.real(1), r.integer(2), r.integer(3)});
    return out;
}

// Gives nullopt when the account has no score on the board, and also when its entry is hidden or
// the account is banned.
std::optional<BoardEntry> Store::player_entry(const std::string& board, std::int64_t account_id) {
    const auto mine = db_.query(std::string("SELECT s.score, s.session_id, a.name FROM scores s JOIN accounts a ON"
                                            " a.id = s.account_id WHERE s.board = ? AND s.account_id = ? AND") +
                                    kListed,
                                {board, account_id});
    if (mine.empty()) return std::nullopt;
    const double score = mine[0].real(0);
    const std::int64_t session_id = mine[0].integer(1);
    // Counts the listed entries ahead of this one by the same order leaderboard sorts by, so that
    // both give the same rank: three ahead means rank 4. A change to one order has to be made in
    // the other.
    const auto ahead = db_.query(
        std::string("SELECT COUNT(*) FROM scores s JOIN accounts a ON a.id = s.account_id WHERE s.board = ? AND") +
            kListed + " AND (s.score > ? OR (s.score = ? AND s.session_id < ?))",
        {board, score, score, session_id});
    return BoardEntry{static_cast<int>(ahead.at(0).integer(0)) + 1, mine[0].text(2), score, account_id, session_id};
}

// Sorted by id, so the order stays the same from call to call; an account with no achievements
// gets an empty list.
std::vector<AchievementState> Store::achievements(std::int64_t account_id) {
    std::vector<AchievementState> out;
    for (const Row& r :
         db_.query("SELECT id, steps_done, percent FROM achievements WHERE account_id = ? ORDER BY id", {account_id}))
        out.push_back({r.text(0), static_cast<int>(r.integer(1)), r.real(2)});
    return out;
}

}  // namespace server
