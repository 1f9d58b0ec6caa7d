/*
 * Turns the words after `admin` into an AdminOptions or a single error, and words the usage and
 * help texts. The parser first walks the arguments, checks each option's value on its own and
 * gathers the remaining words. It then looks the first word up in the verb table and checks what
 * depends on the verb: the operand count, which options fit and the account id. The verb is stored
 * before those checks, so a caller with an error can still ask admin_usage for the right line.
 */
#include "server/admin_options.h"

#include <array>
#include <charconv>

#include "core/display_name.h"
#include "server/database.h"
#include "server/server_options.h"

namespace server {
namespace {

// Counted in code points, not bytes: 200 two-byte letters take 400 bytes and still fit.
constexpr std::size_t kMaxReasonChars = 200;
constexpr int kMaxTop = 10000;

// One row per command. `operands` does not count the command word itself, and `usage` leaves out
// --db and --assets, which admin_usage adds to every line.
struct VerbInfo {
    const char* word;
    AdminVerb verb;
    std::size_t operands;
    const char* usage;
};

// The order here is the order in the general usage line. The size must match the rows: a missing
// row would be filled with a null word, which find_verb would then compare. A new verb also needs
// its text in admin_help, which is not built from this table.
constexpr std::array<VerbInfo, 6> kVerbs = {{
    {"top", AdminVerb::top, 1, "top BOARD [--limit N] [--export DIR]"},
    {"hide", AdminVerb::hide, 2, "hide BOARD ACCOUNT_ID"},
    {"unhide", AdminVerb::unhide, 2, "unhide BOARD ACCOUNT_ID"},
    {"ban", AdminVerb::ban, 1, "ban ACCOUNT_ID [--reason TEXT]"},
    {"unban", AdminVerb::unban, 1, "unban ACCOUNT_ID"},
    {"help", AdminVerb::help, 0, "help"},
}};

const VerbInfo* find_verb(const std::string& word) {
    for (const VerbInfo& v : kVerbs)
        if (word == v.word) return &v;
    return nullptr;
}

// The whole string must be the number: "12x" is refused although from_chars has by then stored 12
// in `out`. Empty text, leading spaces, a plus sign and values too large for T are refused too.
template <class T>
bool number(const std::string& s, T& out) {
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// A ban's reason goes to the player in the upload's refusal: one line of
// plain text they can read.
std::string reason_problem(const std::string& reason) {
    std::size_t chars = 0;
    // The loop header counts characters only; next_code_point is what moves `i` forward.
    for (std::size_t i = 0; i < reason.size(); ++chars) {
        const long cp = app::online::next_code_point(reason, i);
        if (cp < 0) return "is not valid UTF-8";
        if (app::online::invisible_code_point(cp)) return "holds a control or invisible character";
    }
    // An empty reason is refused, so `--reason ""` is an error, while leaving the option out keeps
    // AdminOptions::reason empty.
    if (chars == 0 || chars > kMaxReasonChars) return "must be 1 to " + std::to_string(kMaxReasonChars) + " characters";
    return "";
}

}  // namespace

std::string admin_usage(AdminVerb verb) {
    // Help is kept out of the match so that it gets the general line. An unknown command gets it
    // as well, because the parser leaves the verb at its default, help.
    for (const VerbInfo& v : kVerbs)
        if (v.verb == verb && verb != AdminVerb::help)
            return std::string("usage: gyrelle-server admin ") + v.usage + " [--db URL] [--assets DIR]\n";
    std::string all = "usage: gyrelle-server admin";
    const char* sep = " ";
    for (const VerbInfo& v : kVerbs) {
        all += sep;
        all += v.word;
        sep = "|";
    }
    return all + " ... [--db URL] [--assets DIR] (see gyrelle-server admin help)\n";
}

// The defaults are written out by hand, so a change to AdminOptions::limit or to the server's
// default database has to be repeated here.
std::string admin_help() {
    return "usage: gyrelle-server admin COMMAND [--db URL] [--assets DIR]\n"
           "Moderation, on the server's database (safe while the server runs):\n"
           "  top BOARD [--limit N] [--export DIR]\n"
           "                          the board's top N entries (default 10) as the public sees them: rank,\n"
           "                          score, account, the session that posted it, name; with --export, each\n"
           "                          entry's verified replay written to DIR (gyrelle --replay FILE plays it)\n"
           "  hide BOARD ACCOUNT_ID   take the account's entry off the board and out of every rank\n"
           "  unhide BOARD ACCOUNT_ID put it back\n"
           "  ban ACCOUNT_ID [--reason TEXT]\n"
           "                          hide the account's entries on every board and refuse its uploads\n"
           "                          (403, with the reason); it can still sign in\n"
           "  unban ACCOUNT_ID        lift the ban: its entries and uploads count again\n"
           "  help                    this text\n"
           "  --db URL                the server's database (default sqlite:gyrelle-server.db)\n"
           "  --assets DIR            the game's assets, for the release's board names\n"
           "Exit status: 0 done, 1 unknown account or board (or the database failed), 2 bad arguments.\n";
}

AdminParse parse_admin_options(const std::vector<std::string>& args) {
    AdminParse r;
    AdminOptions& o = r.options;
    // Taken from ServerOptions, so that without --db the moderator works on the same database a
    // server started without one uses.
    o.db = ServerOptions{}.db;
    // The first fault is the one told, with the usage of the command named, wherever it stands.
    auto fail = [&](const std::string& why) {
        if (r.error.empty()) r.error = why;
    };
    std::vector<std::string> words;
    bool limit_given = false, export_given = false, reason_given = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            // Put in front so that it becomes the command: `ban 7 --help` gives the words help,
            // ban, 7.
            words.insert(words.begin(), "help");
            continue;
        }
        // Only two dashes make an option. "-5" is an operand, refused later as an account id, and
        // a lone "--" is an ordinary word, not an end of options.
        if (a.rfind("--", 0) != 0 || a == "--") {
            words.push_back(a);
            continue;
        }
        const bool known = a == "--db" || a == "--assets" || a == "--limit" || a == "--export" || a == "--reason";
        if (!known) {
            fail("unknown option '" + a + "'");
            continue;
        }
        if (i + 1 >= args.size()) {
            fail("option " + a + " needs a value");
            continue;
        }
        // The next word is the value whatever it looks like: `--reason --help` makes "--help" the
        // reason. Bad values are stored as well, so the error must be looked at before the
        // options.
        const std::string& v = args[++i];
        auto bad = [&](const std::string& what) { fail("option " + a + ": '" + v + "' " + what); };
        if (a == "--db") {
            if (!known_database_url(v)) bad("is not sqlite:PATH or postgresql://...");
            o.db = v;
        } else if (a == "--assets") {
            o.assets = v;
        } else if (a == "--limit") {
            if (!number(v, o.limit) || o.limit < 1 || o.limit > kMaxTop)
                bad("is not a count from 1 to " + std::to_string(kMaxTop));
            limit_given = true;
        } else if (a == "--export") {
            if (v.empty()) bad("is not a folder");
            o.export_dir = v;
            export_given = true;
        } else {
            if (const std::string why = reason_problem(v); !why.empty()) bad(why);
            o.reason = v;
            reason_given = true;
        }
    }
    const VerbInfo* verb = words.empty() ? nullptr : find_verb(words[0]);
    if (!verb) {
        fail(words.empty() ? "no command given" : "unknown command '" + words[0] + "'");
        return r;
    }
    o.verb = verb->verb;
    if (o.verb == AdminVerb::help) {
        r.error.clear();  // asked for help: it is given, whatever else was wrong
        return r;
    }
    // The command word is in `words` too, hence the minus one: `hide b` has 1 operand where 2 are
    // due.
    if (words.size() - 1 != verb->operands)
        fail(std::string(verb->word) + " takes " + std::to_string(verb->operands) +
             (verb->operands == 1 ? " operand" : " operands") + ", not " + std::to_string(words.size() - 1));
    if ((limit_given || export_given) && o.verb != AdminVerb::top)
        fail(std::string(limit_given ? "--limit" : "--export") + " is for top only");
    if (reason_given && o.verb != AdminVerb::ban) fail("--reason is for ban only");
    // Must stay ahead of the indexing below: a wrong operand count returns here, so words[1], and
    // words[2] after a board, exist.
    if (!r.error.empty()) return r;
    const bool has_board = o.verb == AdminVerb::top || o.verb == AdminVerb::hide || o.verb == AdminVerb::unhide;
    if (has_board) o.board = words[1];
    if (o.verb != AdminVerb::top) {
        // The id is the last operand: words[2] in `hide b 7`, words[1] in `ban 7`.
        const std::string& id = words[has_board ? 2 : 1];
        if (!number(id, o.account_id) || o.account_id < 1) fail("'" + id + "' is not an account id (a number from 1)");
    }
    return r;
}

}  // namespace server
