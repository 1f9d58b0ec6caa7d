// Moderation against both engines, through `gyrelle-server admin` as a
// moderator runs it: hidden entries and banned accounts leave the boards and
// everyone's ranks, and come back when the mark is taken off; a banned
// account's uploads are refused while it still signs in.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "admin_process.h"
#include "server/api.h"
#include "server/server_run.h"
#include "server/store.h"
#include "server_test_support.h"

namespace server {
namespace {

using nlohmann::json;

// Checks moderation by changing marks in one process and reading them in another: accounts and
// scores go in through a Store here, while hiding, banning and their opposites run as admin
// commands on the same database URL. make signs an account in and keeps its id, post queues a
// session and judges it at once with a fixed verdict, and expect_board then compares a board with
// the ranks of the accounts made so far. The tests run once per engine. The last one also serves
// the Api on that database, to see a ban over HTTP.
class ModerationTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        url_ = testing::database_url_for(GetParam(), scratch_);
        // A URL starting with "skip:" carries the reason the engine cannot be tested, and
        // substr(5) cuts that prefix off. GTEST_SKIP returns from SetUp here, so db_ and store_
        // stay null and the test body does not run.
        if (url_.rfind("skip:", 0) == 0) GTEST_SKIP() << url_.substr(5);
        db_ = open_database(url_);
        store_ = std::make_unique<Store>(*db_);
        store_->create_schema();
    }
    Account make(const std::string& name) {
        bool created = false;
        // The key is derived from the name, so accounts with different names sign in under
        // different keys. Whether the account was new does not matter here, so created is dropped.
        const Account a = store_->sign_in("hash-" + name, name, created).value();
        // From here on expect_board checks this account too, on whichever board it is asked about.
        ids_[name] = a.id;
        return a;
    }
    // A session of the account, verified as posting these scores.
    void post(const Account& a, const std::vector<app::ScorePost>& scores) {
        // The counter gives each upload an id of its own: d1, d2 and so on. The replay and the
        // list are mere fillers, because the judge below ignores its arguments.
        store_->add_session(a.id, "d" + std::to_string(++uploads_), "r", "[]");
        // The verdict goes to whichever session is next in the queue, so the queue has to be empty
        // before post is called. Otherwise these scores would land on an older session.
        ASSERT_TRUE(store_->verify_next([&](const std::string&, const std::string&, const std::string&) {
            Verdict v;
            v.accepted = true;
            v.scores = scores;
            return v;
        }));
    }
    // Throws for a name that make has not seen, so a misspelt name cannot turn into a command on
    // some other account.
    std::string id(const std::string& name) const { return std::to_string(ids_.at(name)); }
    testing::AdminResult admin(const std::vector<std::string>& words) const {
        return testing::run_admin_command(url_, words);
    }
    // The board lists exactly `names`, best first, and each account's own
    // rank is its place there, or it has none when it is not listed.
    void expect_board(const std::string& board, const std::vector<std::string>& names, const std::string& when) {
        std::vector<std::string> listed;
        for (const BoardEntry& e : store_->leaderboard(board, 1, 100)) listed.push_back(e.name);
        EXPECT_EQ(listed, names) << board << " " << when;
        // Goes over the accounts made rather than the names expected, so an account that left the
        // board is also checked to have lost its rank.
        for (const auto& [name, account_id] : ids_) {
            const auto mine = store_->player_entry(board, account_id);
            const auto at = std::find(names.begin(), names.end(), name);
            if (at == names.end()) {
                EXPECT_FALSE(mine) << name << " ranks on " << board << " " << when;
            } else {
                // Checked before mine is read below. A failure ends this helper but not the test
                // that called it.
                ASSERT_TRUE(mine) << name << " has no rank on " << board << " " << when;
                // Places count from 1: with Bob and Cy expected, Cy is at index 1 and must have
                // rank 2.
                EXPECT_EQ(mine->rank, at - names.begin() + 1) << name << " on " << board << " " << when;
            }
        }
    }

    // Declared first and so destroyed last: store_ goes before the db_ it was built on, and both
    // before the folder that may hold the database.
    testing::ScratchDir scratch_{"moderation", ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::string url_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<Store> store_;
    std::map<std::string, std::int64_t> ids_;
    int uploads_ = 0;
};

TEST_P(ModerationTest, HiddenEntriesAndBannedAccountsLeaveBoardsAndRanksUntilTheMarkIsTakenOff) {
    const Account ann = make("Ann"), bob = make("Bob"), cy = make("Cy");
    post(ann, {{"LB_PLANE", 30}, {"LB_BIRD", 50}});
    post(bob, {{"LB_PLANE", 20}});
    post(cy, {{"LB_PLANE", 10}});
    // One command, a part of what it must print, and the names each board must list afterwards,
    // best first.
    struct Step {
        std::vector<std::string> command;
        const char* says;
        std::vector<std::string> plane, bird;
    };
    // Each step starts from the marks the earlier ones left, so the order matters. Hiding Ann on
    // LB_PLANE leaves her on LB_BIRD, while banning her clears her from both. Once Cy is hidden as
    // well, LB_PLANE is empty, and unbanning Ann brings back her alone, since Bob is still banned.
    // Repeating a hide or an unban changes nothing and still exits 0.
    const std::vector<Step> steps = {
        {{"hide", "LB_PLANE", id("Ann")}, "hidden now", {"Bob", "Cy"}, {"Ann"}},
        {{"hide", "LB_PLANE", id("Ann")}, "hidden already", {"Bob", "Cy"}, {"Ann"}},
        {{"unhide", "LB_PLANE", id("Ann")}, "shown now", {"Ann", "Bob", "Cy"}, {"Ann"}},
        {{"ban", id("Bob"), "--reason", "scripted input"}, "is banned (scripted input)", {"Ann", "Cy"}, {"Ann"}},
        {{"ban", id("Ann")}, "is banned", {"Cy"}, {}},
        {{"hide", "LB_PLANE", id("Cy")}, "hidden now", {}, {}},
        {{"unban", id("Ann")}, "is unbanned", {"Ann"}, {"Ann"}},
        {{"unban", id("Ann")}, "was not banned", {"Ann"}, {"Ann"}},
        {{"unban", id("Bob")}, "is unbanned", {"Ann", "Bob"}, {"Ann"}},
        {{"unhide", "LB_PLANE", id("Cy")}, "shown now", {"Ann", "Bob", "Cy"}, {"Ann"}},
    };
    for (const Step& s : steps) {
        std::string what;
        for (const std::string& w : s.command) what += w + " ";
        const testing::AdminResult r = admin(s.command);
        EXPECT_EQ(r.code, 0) << what << r.output;
        EXPECT_NE(r.output.find(s.says), std::string::npos) << what << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << "one line per change: " << r.output;
        expect_board("LB_PLANE", s.plane, "after " + what);
        expect_board("LB_BIRD", s.bird, "after " + what);
    }
}

// The marks belong to the entry and the account, not to the score they hid.
TEST_P(ModerationTest, AMarkedAccountsLaterScoresStayOffTheBoards) {
    const Account ann = make("Ann"), bob = make("Bob"), cy = make("Cy");
    post(ann, {{"LB_PLANE", 30}});
    post(bob, {{"LB_PLANE", 20}});
    post(cy, {{"LB_PLANE", 10}});
    ASSERT_EQ(admin({"hide", "LB_PLANE", id("Ann")}).code, 0);
    ASSERT_EQ(admin({"ban", id("Bob")}).code, 0);
    // Ann's mark is on her LB_PLANE entry only, so the 40 stays hidden while her first LB_BIRD
    // score is listed.
    post(ann, {{"LB_PLANE", 40}, {"LB_BIRD", 5}});
    // Bob had no LB_ZIGZAG entry when he was banned; one that is made during the ban must stay off
    // the board as well.
    post(bob, {{"LB_PLANE", 60}, {"LB_ZIGZAG", 70}});
    expect_board("LB_PLANE", {"Cy"}, "after better scores");
    expect_board("LB_BIRD", {"Ann"}, "Ann's other board");
    expect_board("LB_ZIGZAG", {}, "the banned account's new board");
    ASSERT_EQ(admin({"unhide", "LB_PLANE", id("Ann")}).code, 0);
    ASSERT_EQ(admin({"unban", id("Bob")}).code, 0);
    // The scores posted under the marks now count: Bob's 60, Ann's 40, Cy's 10. By their first
    // scores Ann would lead Bob, 30 to 20.
    expect_board("LB_PLANE", {"Bob", "Ann", "Cy"}, "after the marks are off");
    EXPECT_EQ(store_->player_entry("LB_PLANE", ids_.at("Ann"))->score, 40);
}

TEST_P(ModerationTest, TopListsTheEntriesThePublicSeesWithTheirAccountsAndSessions) {
    const Account ann = make("Ann"), bob = make("Bob"), cy = make("Cy");
    post(ann, {{"LB_PLANE", 30}});
    // A score with a fraction, to show that top prints 20.5 as it is and a whole 10 without
    // decimals.
    post(bob, {{"LB_PLANE", 20.5}});
    post(cy, {{"LB_PLANE", 10}});
    ASSERT_EQ(admin({"hide", "LB_PLANE", id("Ann")}).code, 0);
    // The limit equals the number of visible entries. If the hidden 30 were still counted, Ann
    // would take the first row and push Cy out.
    const testing::AdminResult r = admin({"top", "LB_PLANE", "--limit", "2"});
    EXPECT_EQ(r.code, 0) << r.output;
    // Sessions 2 and 3 posted Bob's and Cy's scores.
    EXPECT_EQ(r.output, "rank\tscore\taccount\tsession\tname\n1\t20.5\t" + id("Bob") + "\t2\tBob\n2\t10\t" + id("Cy") +
                            "\t3\tCy\n");
    // An empty board gets a sentence instead of a header with no rows.
    EXPECT_EQ(admin({"top", "LB_BIRD"}).output, "LB_BIRD has no entries\n");
}

TEST_P(ModerationTest, BadArgumentsExit2AndUnknownAccountsOrBoardsExit1ChangingNothing) {
    const Account ann = make("Ann"), bob = make("Bob");
    post(ann, {{"LB_PLANE", 30}, {"LB_BIRD", 5}});
    post(bob, {{"LB_PLANE", 20}});
    struct Case {
        std::vector<std::string> words;
        int code;
        const char* says;
    };
    // Exit code 2 is for a command that is wrong as typed, 1 for a well-formed one whose board,
    // account or entry does not exist. Bob shows the last kind: he and LB_BIRD both exist, but he
    // has posted nothing there. Asking for help is no error and exits 0.
    const std::vector<Case> cases = {
        {{}, 2, "usage: gyrelle-server admin top|hide|unhide|ban|unban|help"},
        {{"purge", id("Ann")}, 2, "unknown command 'purge'"},
        {{"hide", "LB_PLANE"}, 2, "usage: gyrelle-server admin hide BOARD ACCOUNT_ID"},
        {{"hide", "LB_PLANE", "Ann"}, 2, "'Ann' is not an account id"},
        {{"ban", "0"}, 2, "'0' is not an account id"},
        {{"ban", id("Ann"), "--reason"}, 2, "--reason needs a value"},
        {{"ban", id("Ann"), "--reason", "two\nlines"}, 2, "control or invisible character"},
        {{"ban", id("Ann"), "--limit", "3"}, 2, "--limit is for top only"},
        {{"unban", id("Bob"), "--reason", "x"}, 2, "--reason is for ban only"},
        {{"top", "LB_PLANE", "--limit", "0"}, 2, "usage: gyrelle-server admin top BOARD"},
        {{"top", "LB_PLANE", "--force"}, 2, "unknown option '--force'"},
        {{"top", "LB_NOPE"}, 1, "there is no board 'LB_NOPE'"},
        {{"hide", "LB_NOPE", id("Ann")}, 1, "there is no board 'LB_NOPE'"},
        {{"ban", "999999"}, 1, "there is no account 999999"},
        {{"unhide", "LB_PLANE", "999999"}, 1, "there is no account 999999"},
        {{"hide", "LB_BIRD", id("Bob")}, 1, "has no entry on LB_BIRD"},
        {{"help"}, 0, "top BOARD [--limit N] [--export DIR]"},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& w : c.words) what += w + " ";
        const testing::AdminResult r = admin(c.words);
        EXPECT_EQ(r.code, c.code) << what << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << what << r.output;
    }
    // Several refused commands named Ann or Bob with only one word wrong, so a command that acted
    // before checking all its words would show up here.
    expect_board("LB_PLANE", {"Ann", "Bob"}, "after the refused commands");
    expect_board("LB_BIRD", {"Ann"}, "after the refused commands");
    EXPECT_FALSE(store_->account_by_id(ids_.at("Ann"))->banned);
}

// A server's database from before moderation: the command adds the marks it needs.
TEST_P(ModerationTest, ADatabaseMadeBeforeTheMarksGetsThemFromTheFirstCommand) {
    const Account ann = make("Ann"), bob = make("Bob");
    post(ann, {{"LB_PLANE", 30}});
    post(bob, {{"LB_PLANE", 20}});
    // Takes the columns that hold the marks out again, leaving the tables as they were before
    // moderation, with the accounts and scores still in them.
    for (const char* drop : {"ALTER TABLE scores DROP COLUMN hidden", "ALTER TABLE accounts DROP COLUMN banned",
                             "ALTER TABLE accounts DROP COLUMN ban_reason"})
        db_->query(drop);
    db_.reset();  // SQLite keeps a statement prepared on the old tables
    const testing::AdminResult r = admin({"ban", id("Ann"), "--reason", "scripted input"});
    EXPECT_EQ(r.code, 0) << r.output;
    // store_ was built on the closed connection, so it must be rebuilt before its next use.
    // create_schema is not called again here: putting the columns back is left to the admin
    // command.
    db_ = open_database(url_);
    store_ = std::make_unique<Store>(*db_);
    expect_board("LB_PLANE", {"Bob"}, "after the ban");
    EXPECT_EQ(store_->account_by_id(ids_.at("Ann"))->ban_reason, "scripted input");
}

// One session of a player in parts: a header, then a press every 10 frames;
// a part is it as far as `frames`.
std::string session_part(long frames, bool moved = false) {
    std::string r = "# gyrelle-replay 1\n# seed 9\n# now 2026-03-14T09:30:00\n";
    // With frames 25 the presses fall on 10 and 20; with 45 come 30 and 40 too, so the longer part
    // begins with the same presses. moved shifts only the first press, to 11, which makes the part
    // disagree with the others from its first input.
    for (long f = 10; f <= frames; f += 10) r += std::to_string(f == 10 && moved ? 11 : f) + " down 5 5\n";
    return r + "# frames " + std::to_string(frames) + "\n";
}

TEST_P(ModerationTest, AnEntrysReplayIsThePartThatPostedItOrElseItsSessionsLastVerifiedPart) {
    const Account a = make("Ann");
    // The first run posts to LB_PLANE, the second to LB_BIRD: posts since the session's start.
    auto judge = [](const std::string& replay, const std::string&, const std::string&) {
        Verdict v;
        v.accepted = true;
        v.frames = replay_frames(replay);
        v.scores = {{"LB_PLANE", 20}};
        // The part of 25 frames posts LB_PLANE alone. The one of 45 repeats that same 20 and adds
        // LB_BIRD, so the repeated score must not take the LB_PLANE entry over from the first
        // part.
        if (v.frames >= 45) v.scores.push_back({"LB_BIRD", 5});
        return v;
    };
    const auto first = store_->add_session(a.id, "p1", session_part(25), "[]", true);
    ASSERT_TRUE(store_->verify_next(judge));
    const auto second = store_->add_session(a.id, "p2", session_part(45), "[]", true);
    ASSERT_TRUE(store_->verify_next(judge));
    // Longer than the second part, but with its first press at 11 instead of 10. The judge accepts
    // whatever it is given, so the refusal checked below is the store's own.
    const auto stray = store_->add_session(a.id, "p3", session_part(65, true), "[]", true);
    ASSERT_TRUE(store_->verify_next(judge));
    ASSERT_EQ(store_->session(a.id, stray)->reason, "not_extending");

    const BoardEntry plane = store_->leaderboard("LB_PLANE", 1, 1).at(0);
    const BoardEntry bird = store_->leaderboard("LB_BIRD", 1, 1).at(0);
    EXPECT_EQ(plane.session_id, first);
    EXPECT_EQ(bird.session_id, second);
    EXPECT_EQ(store_->posting_replay(plane.session_id), session_part(25));
    EXPECT_EQ(store_->posting_replay(bird.session_id), session_part(45));
    // Without the posting part's text, the verified part that carries it on
    // holds the run; the refused one after it does not count.
    db_->query("UPDATE sessions SET replay = '' WHERE id = ?", {first});
    EXPECT_EQ(store_->posting_replay(plane.session_id), session_part(45));
    db_->query("UPDATE sessions SET replay = '' WHERE id = ?", {second});
    // The refused part still has its text, 65 frames of it, yet it must not stand in for the run.
    EXPECT_FALSE(store_->posting_replay(plane.session_id));
}

// The API in this process on the test's database, the admin command in another, at once.
TEST_P(ModerationTest, ABannedAccountsUploadsAreRefusedWith403WhileItStillSignsIn) {
    testing::game_assets();
    ApiConfig config;
    config.db_url = url_;
    config.log_requests = false;
    // High enough that the quick requests below do not run into the rate limits, whose refusals
    // would be mistaken for the ban's.
    config.account_per_second = config.address_per_second = 1000;
    catalogue(config.leaderboards, config.achievements);
    Api api(config);
    // Port 0 lets the system pick a free one, and bind returns it, so the client knows the port
    // before serving starts.
    const int port = api.bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    // serve holds its thread until stop is called, so stop has to come before join at the end.
    std::thread serving([&] { api.serve(); });
    httplib::Client c("127.0.0.1", port);
    const httplib::Headers auth = {{"Authorization", "Bearer " + std::string(64, 'e')}};
    // Uses n as the seed, so the replays differ. If no ticket is given, the upload goes on with an
    // empty one and the caller's status check fails.
    auto upload = [&](int n) {
        // Each session opened by a ticket of its own.
        const auto t = c.Post("/v1/tickets", auth, "", "application/json");
        const std::string ticket = t && t->status == 200 ? json::parse(t->body)["tickets"][0].get<std::string>() : "";
        return c.Post(
            "/v1/sessions", auth,
            testing::upload_json("# gyrelle-replay 1\n# ticket " + ticket + "\n# seed " + std::to_string(n) + "\n", {}),
            "application/json");
    };
    auto signed_in = c.Post("/v1/sign-in", auth, R"({"name": "Eve"})", "application/json");
    ASSERT_TRUE(signed_in);
    const std::string eve = std::to_string(json::parse(signed_in->body)["player_id"].get<std::int64_t>());
    EXPECT_EQ(upload(1)->status, 202);

    const testing::AdminResult banned = admin({"ban", eve, "--reason", "scripted input"});
    ASSERT_EQ(banned.code, 0) << banned.output;
    auto refused = upload(2);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    const std::string why = json::parse(refused->body).value("error", "");
    EXPECT_NE(why.find("this account is banned"), std::string::npos) << why;
    EXPECT_NE(why.find("scripted input"), std::string::npos) << why;
    EXPECT_EQ(c.Post("/v1/sign-in", auth, "", "application/json")->status, 200);
    EXPECT_EQ(c.Get("/v1/me", auth)->status, 200);
    // The first upload is still waiting to be judged, so a count of 1 means that the refused one
    // added nothing.
    EXPECT_EQ(store_->queued_sessions(), 1) << "the refused upload is not kept";

    ASSERT_EQ(admin({"unban", eve}).code, 0);
    EXPECT_EQ(upload(3)->status, 202);
    api.stop();
    serving.join();
}

// The parameter is what SetUp turns into a database URL, and it also names the test, which then
// ends in /sqlite or /postgresql.
INSTANTIATE_TEST_SUITE_P(Engines, ModerationTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace server
