/*
 * Carries out one admin command on the score database and reports the outcome as text and an exit
 * code. run_admin parses the arguments, answers help and usage errors, and checks the board's name
 * before any database is opened. run then opens the store, brings its moderation schema up to date
 * and hands over to the listing, hiding or banning function. Results go to out and failures to
 * err; 0 means done, 1 a failed command and 2 bad arguments.
 */
#include "server/admin_command.h"

#include <charconv>
#include <filesystem>
#include <fstream>

#include "core/release_config.h"
#include "runtime/assets.h"
#include "server/admin_options.h"
#include "server/server_run.h"
#include "server/store.h"

#ifndef GYRELLE_SOURCE_ASSETS
// The last resort in known_board, when neither the options nor the search from argv0 yields a
// directory.
#define GYRELLE_SOURCE_ASSETS "assets"
#endif

namespace server {
namespace {

namespace fs = std::filesystem;

// A score as it reads back exactly: 1234, not 1234.000000.
std::string score_text(double score) {
    // to_chars gives the shortest text that reads back as the same double. It writes no
    // terminating zero, so the string is built from the range.
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, score);
    return ec == std::errc{} ? std::string(buf, end) : "?";
}

// The release names the boards (a store's ids may stand for LB_BIRD and the rest).
bool known_board(const AdminOptions& o, const std::string& argv0) {
    // The option wins, then the directory found from argv0, then the built-in path. The release
    // config is loaded before the catalogue is asked, because the board ids come from the release.
    fs::path dir = o.assets;
    if (dir.empty()) dir = runtime::find_assets_dir(argv0);
    if (dir.empty()) dir = GYRELLE_SOURCE_ASSETS;
    gyrelle::release_config() = gyrelle::load_release_config(dir / "config.json");
    std::vector<runtime::ServiceItem> boards, achievements;
    catalogue(boards, achievements);
    for (const runtime::ServiceItem& b : boards)
        if (b.id == o.board) return true;
    return false;
}

std::string account_text(const Account& a) {
    return "account " + std::to_string(a.id) + " (" + a.name + ")";
}

// Writes one entry's replay; false (said on `err`) when it cannot.
bool export_entry(Store& store, const AdminOptions& o, const BoardEntry& e, std::ostream& out, std::ostream& err) {
    // A missing replay fails this entry only; the caller goes on with the others.
    const auto replay = store.posting_replay(e.session_id);
    if (!replay) {
        err << "gyrelle-server admin: rank " << e.rank << ": session " << e.session_id
            << " has no verified replay kept\n";
        return false;
    }
    // Rank 3 on LB_BIRD, account 7, session 42 becomes LB_BIRD-rank-3-account-7-session-42.replay.
    const fs::path file =
        o.export_dir / (o.board + "-rank-" + std::to_string(e.rank) + "-account-" + std::to_string(e.account_id) +
                        "-session-" + std::to_string(e.session_id) + ".replay");
    // Binary mode keeps the replay's bytes as they are, and an earlier export of the same name is
    // overwritten.
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f << *replay;
    // Closed before the test so that a failed final flush shows up as well; a file that never
    // opened is caught by the same test.
    f.close();
    if (!f) {
        err << "gyrelle-server admin: cannot write " << file.string() << "\n";
        return false;
    }
    out << "exported rank " << e.rank << " (session " << e.session_id << ") to " << file.string() << "\n";
    return true;
}

int top(Store& store, const AdminOptions& o, std::ostream& out, std::ostream& err) {
    const std::vector<BoardEntry> entries = store.leaderboard(o.board, 1, o.limit);
    // An empty board is a normal answer, so it exits with 0 and no export directory is made.
    if (entries.empty()) {
        out << o.board << " has no entries\n";
        return 0;
    }
    out << "rank\tscore\taccount\tsession\tname\n";
    for (const BoardEntry& e : entries)
        out << e.rank << '\t' << score_text(e.score) << '\t' << e.account_id << '\t' << e.session_id << '\t' << e.name
            << '\n';
    if (o.export_dir.empty()) return 0;
    std::error_code ec;
    // The return value is false for a directory that already exists, so only the error code tells
    // a failure.
    fs::create_directories(o.export_dir, ec);
    if (ec) {
        err << "gyrelle-server admin: cannot make " << o.export_dir.string() << ": " << ec.message() << "\n";
        return 1;
    }
    bool all = true;
    // The call stands to the left of && so that it still runs after an earlier entry has failed;
    // the other way round, the first failure would skip the rest.
    for (const BoardEntry& e : entries) all = export_entry(store, o, e, out, err) && all;
    return all ? 0 : 1;
}

int hide(Store& store, const AdminOptions& o, const Account& a, std::ostream& out, std::ostream& err) {
    // One function serves both verbs. Repeating a command is no error: an entry already in the
    // wanted state is reported as such and the exit code stays 0.
    const bool hidden = o.verb == AdminVerb::hide;
    const Marked m = store.set_entry_hidden(o.board, a.id, hidden);
    if (m == Marked::nothing) {
        err << "gyrelle-server admin: " << account_text(a) << " has no entry on " << o.board << "\n";
        return 1;
    }
    const char* state = hidden ? "hidden" : "shown";
    if (m == Marked::unchanged)
        out << account_text(a) << ": its entry on " << o.board << " was " << state << " already\n";
    else
        out << account_text(a) << ": its entry on " << o.board << " is " << state << " now\n";
    if (!hidden && a.banned) out << account_text(a) << " is banned: its entries stay off every board until unbanned\n";
    return 0;
}

int ban(Store& store, const AdminOptions& o, const Account& a, std::ostream& out) {
    const bool banned = o.verb == AdminVerb::ban;
    // The mark is set before the entries are counted; the count serves only the message.
    const Marked m = store.set_banned(a.id, banned, o.reason);
    const std::int64_t n = store.entry_count(a.id);
    const std::string entries = std::to_string(n) + (n == 1 ? " entry" : " entries");
    // Brings its own leading space, so it can be appended directly and vanishes when no reason was
    // given.
    const std::string why = o.reason.empty() ? "" : " (" + o.reason + ")";
    if (banned && m == Marked::changed)
        out << account_text(a) << " is banned" << why << ": " << entries << " off the boards, uploads refused\n";
    else if (banned)
        out << account_text(a) << " was banned already" << (why.empty() ? "" : "; the reason is now" + why) << "\n";
    else if (m == Marked::changed)
        out << account_text(a) << " is unbanned: " << entries
            << " back on the boards (but any hidden one by one), uploads taken\n";
    else
        out << account_text(a) << " was not banned\n";
    return 0;
}

int run(const AdminOptions& o, std::ostream& out, std::ostream& err) {
    // A mistyped path would make an empty database, in which every account is unknown.
    if (o.db.rfind("sqlite:", 0) == 0 && !fs::exists(o.db.substr(7))) {
        // The prefix is seven characters long, so sqlite:scores.db names the file scores.db.
        // Addresses with another prefix skip this check.
        err << "gyrelle-server admin: there is no database at " << o.db.substr(7) << "\n";
        return 1;
    }
    // Declared before the store that is built on it, so it is destroyed after it.
    auto db = open_database(o.db);
    Store store(*db);
    store.ensure_moderation_schema();
    // The listing concerns no single account, so it branches off before the lookup that the other
    // verbs need.
    if (o.verb == AdminVerb::top) return top(store, o, out, err);
    const auto account = store.account_by_id(o.account_id);
    if (!account) {
        err << "gyrelle-server admin: there is no account " << o.account_id << "\n";
        return 1;
    }
    if (o.verb == AdminVerb::hide || o.verb == AdminVerb::unhide) return hide(store, o, *account, out, err);
    return ban(store, o, *account, out);
}

}  // namespace

int run_admin(const std::vector<std::string>& args, const std::string& argv0, std::ostream& out, std::ostream& err) {
    const AdminParse parsed = parse_admin_options(args);
    const AdminOptions& o = parsed.options;
    if (!parsed.error.empty()) {
        // The options are used even after a parse error, to pick the usage text for the verb.
        err << "gyrelle-server admin: " << parsed.error << "\n" << admin_usage(o.verb);
        return 2;
    }
    if (o.verb == AdminVerb::help) {
        out << admin_help();
        return 0;
    }
    // Verbs that were given no board skip the check.
    if (!o.board.empty() && !known_board(o, argv0)) {
        err << "gyrelle-server admin: there is no board '" << o.board << "'\n";
        return 1;
    }
    // An exception while opening or using the database ends as a message and exit code 1.
    try {
        return run(o, out, err);
    } catch (const std::exception& e) {
        // The database's own words; they never quote a password.
        err << "gyrelle-server admin: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace server
