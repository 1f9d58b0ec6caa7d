// The moderators' marks: an entry hidden from its board, an account banned.
// Both only hide: the scores, sessions and saves stay as verified, so taking
// a mark off puts everything back as it was.

#include "server/store.h"

namespace server {

void Store::ensure_moderation_schema() {
    // A database no server has opened yet gets the whole schema.
    if (!has_column("accounts", "id")) return create_schema();
    // Only the marks: the rest of create_schema puts the session a running
    // SQLite server is judging back in the queue.
    add_moderation_columns();
}

void Store::add_moderation_columns() {
    add_column_if_missing("scores", "hidden", "INTEGER NOT NULL DEFAULT 0");
    add_column_if_missing("accounts", "banned", "INTEGER NOT NULL DEFAULT 0");
    add_column_if_missing("accounts", "ban_reason", "TEXT NOT NULL DEFAULT ''");
}

std::optional<Account> Store::account_by_id(std::int64_t account_id) {
    const auto rows = db_.query("SELECT id, name, saves, banned, ban_reason FROM accounts WHERE id = ?", {account_id});
    if (rows.empty()) return std::nullopt;
    return Account{rows[0].integer(0), rows[0].text(1), rows[0].text(2), rows[0].integer(3) != 0, rows[0].text(4)};
}

Marked Store::set_entry_hidden(const std::string& board, std::int64_t account_id, bool hidden) {
    const std::int64_t flag = hidden ? 1 : 0;
    if (!db_.query("UPDATE scores SET hidden = ? WHERE board = ? AND account_id = ? AND hidden <> ? RETURNING 1",
                   {flag, board, account_id, flag})
             .empty())
        return Marked::changed;
    return db_.query("SELECT 1 FROM scores WHERE board = ? AND account_id = ?", {board, account_id}).empty()
               ? Marked::nothing
               : Marked::unchanged;
}

Marked Store::set_banned(std::int64_t account_id, bool banned, const std::string& reason) {
    Transaction t(db_);
    const auto rows = db_.query("SELECT banned FROM accounts WHERE id = ?", {account_id});
    if (rows.empty()) return Marked::nothing;
    const bool was = rows[0].integer(0) != 0;
    if (was == banned && (!banned || reason.empty())) return Marked::unchanged;  // a ban again keeps its reason
    db_.query("UPDATE accounts SET banned = ?, ban_reason = ? WHERE id = ?",
              {std::int64_t{banned ? 1 : 0}, banned ? reason : std::string(), account_id});
    t.commit();
    return was == banned ? Marked::unchanged : Marked::changed;
}

std::int64_t Store::entry_count(std::int64_t account_id) {
    return db_.query("SELECT COUNT(*) FROM scores WHERE account_id = ?", {account_id}).at(0).integer(0);
}

std::optional<std::string> Store::posting_replay(std::int64_t session_id) {
    const auto posting =
        db_.query("SELECT account_id, session_key, status, replay FROM sessions WHERE id = ?", {session_id});
    if (posting.empty()) return std::nullopt;
    const Row& p = posting[0];
    // A verified text with its last frame's line is a whole replay the game plays.
    auto whole = [](const std::string& status, const std::string& replay) {
        return status == "verified" && replay_frames(replay) > 0;
    };
    if (whole(p.text(2), p.text(3))) return p.text(3);
    if (p.text(1).empty()) return std::nullopt;
    // Every later verified part of the session carries on the one that posted.
    const auto later = db_.query(
        "SELECT replay FROM sessions WHERE account_id = ? AND session_key = ? AND status = 'verified' AND id > ?"
        " ORDER BY id DESC LIMIT 1",
        {p.integer(0), p.text(1), session_id});
    if (later.empty() || !whole("verified", later[0].text(0))) return std::nullopt;
    return later[0].text(0);
}

}  // namespace server
