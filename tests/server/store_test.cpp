// The store against both engines: one table of cases, run on SQLite and on
// a PostgreSQL server started for the test.

#include "server/store.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "server/name_rule.h"
#include "server_test_support.h"

namespace server {
namespace {

class StoreTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::string url = testing::database_url_for(GetParam(), scratch_);
        if (url.rfind("skip:", 0) == 0) GTEST_SKIP() << url.substr(5);
        url_ = url;
        db_ = open_database(url_);
        store_ = std::make_unique<Store>(*db_);
        store_->create_schema();
    }
    Account make(const std::string& hash, const std::string& name) {
        bool created = false;
        return store_->sign_in(hash, name, created).value();
    }
    // Judges everything queued, accepting each session with these posts.
    void accept_all(const std::vector<app::ScorePost>& scores) {
        while (store_->verify_next([&](const std::string&, const std::string&, const std::string&) {
            Verdict v;
            v.accepted = true;
            v.scores = scores;
            v.end_saves = "after";
            return v;
        })) {
        }
    }
    testing::ScratchDir scratch_{"store", ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::string url_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<Store> store_;
};

TEST_P(StoreTest, SignInMakesTheAccountOnceAndFindsItAfter) {
    bool created = false;
    const Account a = store_->sign_in("hash-a", "Ann", created).value();
    EXPECT_TRUE(created);
    const Account again = store_->sign_in("hash-a", "Other", created).value();
    EXPECT_FALSE(created);
    EXPECT_EQ(again.id, a.id);
    EXPECT_EQ(again.name, "Ann");
    EXPECT_FALSE(store_->account("hash-b"));
    EXPECT_TRUE(store_->rename(a.id, "Annie"));
    EXPECT_EQ(store_->account("hash-a")->name, "Annie");
}

// "Rооt" below is written with Cyrillic о.
const std::string kCyrillicRoot = "R\xd0\xbe\xd0\xbet";

TEST_P(StoreTest, NoNewAccountOrRenameTakesANameThatLooksLikeAnothersOnTheBoard) {
    const Account root = make("h-root", "Root");
    const Account ann = make("h-ann", "Ann");
    struct Case {
        std::string name;
        bool free;
    };
    const Case cases[] = {
        {kCyrillicRoot, false}, {"ROOT", false}, {"root", false}, {"R00t", false},
        {"ANN", false},         {"Roots", true}, {"Bob", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        bool created = true;
        const std::string hash = "h-new-" + std::to_string(n++);
        const auto made = store_->sign_in(hash, c.name, created);
        EXPECT_EQ(made.has_value(), c.free) << c.name;
        EXPECT_EQ(created, c.free) << c.name;
        EXPECT_EQ(store_->account(hash).has_value(), c.free) << c.name << ": an account made all the same";
    }
    EXPECT_FALSE(store_->rename(ann.id, kCyrillicRoot));
    EXPECT_EQ(store_->account("h-ann")->name, "Ann") << "a refused rename changes nothing";
    EXPECT_TRUE(store_->rename(root.id, "ROOT")) << "a name may look like its own owner's";
    EXPECT_TRUE(store_->rename(root.id, "Rex"));
    EXPECT_TRUE(store_->rename(ann.id, "Root")) << "once given up, a name is free";
    EXPECT_FALSE(store_->rename(root.id, "root")) << "and then it is the new owner's";
}

TEST_P(StoreTest, ANewAccountWithoutANameIsAPlayerWithACodeOfItsOwn) {
    bool created = false;
    EXPECT_EQ(store_->sign_in("beef" + std::string(60, '0'), std::nullopt, created)->name, "Player beef");
    EXPECT_TRUE(created);
    // When its code would look like a name on the board, it gets other digits.
    make("h-squat", "PLAYER 3F2A");
    const std::string hash = "3f2a" + std::string(60, '1');
    const auto made = store_->sign_in(hash, std::nullopt, created);
    ASSERT_TRUE(made);
    EXPECT_TRUE(created);
    EXPECT_EQ(made->name.rfind("Player ", 0), 0u) << made->name;
    EXPECT_NE(made->name, "Player 3f2a");
    EXPECT_EQ(check_display_name(made->name).error, "") << made->name;
    EXPECT_EQ(store_->sign_in(hash, std::nullopt, created)->name, made->name) << "and keeps it";
}

TEST_P(StoreTest, AccountsKeptFromBeforeKeepTheirNamesAndTheOlderOfALikePairKeepsIt) {
    // The accounts table as it was before names had keys, with names that now look alike.
    std::filesystem::create_directories(scratch_ / "before");
    const std::string url = testing::database_url_for(GetParam(), scratch_ / "before");
    auto db = open_database(url);
    const bool pg = db->engine() == Engine::postgresql;
    db->query(std::string("CREATE TABLE accounts (id ") +
              (pg ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT") +
              ", secret_hash TEXT NOT NULL UNIQUE, name TEXT NOT NULL, saves TEXT NOT NULL DEFAULT '',"
              " created_ms BIGINT NOT NULL)");
    const std::vector<std::string> kept = {"Root", kCyrillicRoot, "ROOT", "\xe3\x85\xa4\xe3\x85\xa4", "Ann"};
    for (std::size_t i = 0; i < kept.size(); ++i)
        db->query("INSERT INTO accounts (secret_hash, name, created_ms) VALUES (?, ?, 0)",
                  {"old-" + std::to_string(i), kept[i]});
    Store store(*db);
    ASSERT_NO_THROW(store.create_schema());
    ASSERT_NO_THROW(store.create_schema()) << "and again at the next start";
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(store.account("old-" + std::to_string(i))->name, kept[i]) << "every name stays as it was";
    bool created = false;
    for (const std::string& taken : {std::string("root"), std::string("ann")})
        EXPECT_FALSE(store.sign_in("new-" + taken, taken, created)) << taken;
    EXPECT_FALSE(store.rename(store.account("old-1")->id, "root")) << "the older account keeps the look";
    // It renames within its look; the younger look-alikes and the invisible name rename as anyone does.
    const std::vector<std::pair<std::size_t, std::string>> renames = {{0, "rOOt"}, {1, "Rob"}, {2, "Rex"}, {3, "Zed"}};
    for (const auto& [i, name] : renames)
        EXPECT_TRUE(store.rename(store.account("old-" + std::to_string(i))->id, name)) << name;
    EXPECT_FALSE(store.sign_in("new-rob", "R0b", created)) << "a new name has its keys";
}

TEST_P(StoreTest, TheSameUploadTwiceIsOneSession) {
    const Account a = make("h", "Ann");
    const auto first = store_->add_session(a.id, "digest1", "replay", "[]");
    EXPECT_EQ(store_->add_session(a.id, "digest1", "replay", "[]"), first);
    EXPECT_NE(store_->add_session(a.id, "digest2", "replay", "[]"), first);
    EXPECT_EQ(store_->queued_sessions(), 2);
}

TEST_P(StoreTest, LeaderboardKeepsEachPlayersBestAndRanksThem) {
    struct Case {
        const char* hash;
        const char* name;
        std::vector<double> scores;
    };
    const std::vector<Case> players = {
        {"h1", "Ann", {10, 30, 20}}, {"h2", "Bob", {25}}, {"h3", "Cy", {30}}, {"h4", "Di", {5}}};
    std::vector<std::int64_t> ids;
    for (const Case& c : players) {
        const Account a = make(c.hash, c.name);
        ids.push_back(a.id);
        for (std::size_t i = 0; i < c.scores.size(); ++i) {
            store_->add_session(a.id, c.name + std::to_string(i), "r", "[]");
            accept_all({{"LB_PLANE", c.scores[i]}});
        }
    }
    const auto top = store_->leaderboard("LB_PLANE", 1, 100);
    ASSERT_EQ(top.size(), 4u);
    // Ann reached 30 before Cy did, so she keeps the first place of the tie.
    const std::vector<std::pair<std::string, double>> expected = {{"Ann", 30}, {"Cy", 30}, {"Bob", 25}, {"Di", 5}};
    for (std::size_t i = 0; i < top.size(); ++i) {
        EXPECT_EQ(top[i].rank, static_cast<int>(i) + 1);
        EXPECT_EQ(top[i].name, expected[i].first);
        EXPECT_EQ(top[i].score, expected[i].second);
    }
    EXPECT_EQ(store_->leaderboard("LB_PLANE", 3, 1).at(0).name, "Bob");
    EXPECT_EQ(store_->player_entry("LB_PLANE", ids[2])->rank, 2);
    EXPECT_EQ(store_->player_entry("LB_PLANE", ids[3])->rank, 4);
    EXPECT_FALSE(store_->player_entry("LB_BIRD", ids[0]));
}

TEST_P(StoreTest, AnAccountsSessionsAreJudgedInUploadOrderFromTheSavesBefore) {
    const Account a = make("h", "Ann");
    store_->add_session(a.id, "d1", "first", "[]");
    store_->add_session(a.id, "d2", "second", "[]");
    std::vector<std::pair<std::string, std::string>> seen;
    auto judge = [&](const std::string& replay, const std::string&, const std::string& saves) {
        seen.emplace_back(replay, saves);
        Verdict v;
        v.accepted = replay == "first";
        v.reason = v.accepted ? "" : "stale_start";
        v.end_saves = "after " + replay;
        return v;
    };
    while (store_->verify_next(judge)) {
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(std::string("first"), std::string("")));
    EXPECT_EQ(seen[1], std::make_pair(std::string("second"), std::string("after first")));
    // A refused session leaves the saves where the last verified one put them.
    EXPECT_EQ(store_->account("h")->saves, "after first");
    EXPECT_EQ(store_->session(a.id, 2)->status, "refused");
    EXPECT_EQ(store_->session(a.id, 2)->reason, "stale_start");
}

// One session of a player: a header, then a press every 10 frames; a part
// is it as far as `frames`. `moved` shifts its first press by a frame.
std::string session_part(long frames, bool moved = false) {
    std::string r = "# gyrelle-replay 1\n# seed 9\n# now 2026-03-14T09:30:00\n";
    for (long f = 10; f <= frames; f += 10) r += std::to_string(f == 10 && moved ? 11 : f) + " down 5 5\n";
    return r + "# frames " + std::to_string(frames) + "\n";
}

// Accepts a part as its re-run would: the posts made by its last frame.
struct PartJudge {
    std::vector<std::string> seen;
    Verdict operator()(const std::string& replay, const std::string&, const std::string&) {
        seen.push_back(replay);
        Verdict v;
        v.accepted = true;
        v.frames = replay_frames(replay);
        for (long f = 20; f <= v.frames; f += 20) {
            v.scores.push_back({"LB_PLANE", static_cast<double>(f)});
            v.achievements.push_back({"ACH_GAMES_A", 1, 0});
        }
        v.end_saves = "after " + std::to_string(v.frames);
        return v;
    }
};

TEST_P(StoreTest, EveryPartOfASessionCountsOnlyThePostsItAddsAndOnlyTheLastMovesTheSaves) {
    const Account a = make("h", "Ann");
    PartJudge judge;
    store_->add_session(a.id, "p1", session_part(25), "[]", true);
    ASSERT_TRUE(store_->verify_next(std::ref(judge)));
    EXPECT_EQ(store_->leaderboard("LB_PLANE", 1, 10).at(0).score, 20) << "the run's score is on the table";
    EXPECT_EQ(store_->account("h")->saves, "") << "the session goes on from where it started";

    store_->add_session(a.id, "p2", session_part(45), "[]", true);
    ASSERT_TRUE(store_->verify_next(std::ref(judge)));
    EXPECT_EQ(store_->leaderboard("LB_PLANE", 1, 10).at(0).score, 40);
    EXPECT_EQ(store_->achievements(a.id).at(0).steps_done, 2) << "the first run's achievement counted once";

    store_->add_session(a.id, "whole", session_part(50), "[]");
    ASSERT_TRUE(store_->verify_next(std::ref(judge)));
    EXPECT_EQ(store_->achievements(a.id).at(0).steps_done, 2);
    EXPECT_EQ(store_->account("h")->saves, "after 50");
    EXPECT_EQ(store_->session(a.id, 3)->status, "verified");

    // Once the session is sealed, no part of it counts again.
    store_->add_session(a.id, "again", session_part(60), "[]", true);
    ASSERT_TRUE(store_->verify_next(std::ref(judge)));
    EXPECT_EQ(store_->session(a.id, 4)->reason, "not_extending");
    EXPECT_EQ(store_->achievements(a.id).at(0).steps_done, 2);
    EXPECT_EQ(judge.seen.size(), 3u) << "refused without a re-run";
}

TEST_P(StoreTest, APartThatDoesNotCarryOnWhatWasVerifiedIsRefusedWithoutARerun) {
    const Account a = make("h", "Ann");
    PartJudge judge;
    store_->add_session(a.id, "p1", session_part(25), "[]", true);
    ASSERT_TRUE(store_->verify_next(std::ref(judge)));
    struct Case {
        const char* digest;
        std::string replay;
    };
    const Case cases[] = {{"moved", session_part(45, true)}, {"shorter", session_part(15)}};
    for (const Case& c : cases) {
        const auto id = store_->add_session(a.id, c.digest, c.replay, "[]", true);
        ASSERT_TRUE(store_->verify_next(std::ref(judge)));
        EXPECT_EQ(store_->session(a.id, id)->status, "refused") << c.digest;
        EXPECT_EQ(store_->session(a.id, id)->reason, "not_extending") << c.digest;
    }
    EXPECT_EQ(judge.seen.size(), 1u);
    EXPECT_EQ(store_->leaderboard("LB_PLANE", 1, 10).at(0).score, 20);
}

TEST_P(StoreTest, PartsQueuedTogetherAreJudgedOnceAsTheLatest) {
    const Account a = make("h", "Ann");
    PartJudge judge;
    const auto first = store_->add_session(a.id, "p1", session_part(25), "[]", true);
    store_->add_session(a.id, "p2", session_part(45), "[]", true);
    while (store_->verify_next(std::ref(judge))) {
    }
    ASSERT_EQ(judge.seen.size(), 1u);
    EXPECT_EQ(judge.seen[0], session_part(45));
    EXPECT_EQ(store_->session(a.id, first)->status, "superseded");
    EXPECT_EQ(store_->achievements(a.id).at(0).steps_done, 2);
    EXPECT_EQ(store_->queued_sessions(), 0);
}

TEST_P(StoreTest, AchievementsAddIncrementsAndKeepTheHighestPercent) {
    const Account a = make("h", "Ann");
    for (int i = 0; i < 2; ++i) {
        store_->add_session(a.id, "d" + std::to_string(i), "r", "[]");
        store_->verify_next([&](const std::string&, const std::string&, const std::string&) {
            Verdict v;
            v.accepted = true;
            v.achievements = {{"ACH_GAMES_A", 1, 0}, {"ACH_SCORE_50", 0, i == 0 ? 100.0 : 40.0}};
            return v;
        });
    }
    const auto kept = store_->achievements(a.id);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].id, "ACH_GAMES_A");
    EXPECT_EQ(kept[0].steps_done, 2);
    EXPECT_EQ(kept[1].percent, 100);
}

// Any number of verifiers share the queue; no session is judged twice.
TEST_P(StoreTest, SeveralVerifiersJudgeEverySessionOnce) {
    constexpr int kAccounts = 6, kEach = 4;
    for (int i = 0; i < kAccounts; ++i) {
        const Account a = make("h" + std::to_string(i), "P" + std::to_string(i));
        for (int k = 0; k < kEach; ++k) store_->add_session(a.id, "d" + std::to_string(k), std::to_string(k), "[]");
    }
    std::atomic<int> judged{0};
    std::atomic<bool> out_of_order{false};
    std::vector<std::thread> verifiers;
    for (int v = 0; v < 3; ++v)
        verifiers.emplace_back([&] {
            auto db = open_database(url_);
            Store store(*db);
            for (int idle = 0; idle < 3;) {
                bool any = false;
                try {
                    any =
                        store.verify_next([&](const std::string& replay, const std::string&, const std::string& saves) {
                            // Each session must see the saves its predecessor left.
                            const int k = std::stoi(replay);
                            if (saves != (k == 0 ? std::string() : "after " + std::to_string(k - 1)))
                                out_of_order = true;
                            ++judged;
                            Verdict verdict;
                            verdict.accepted = true;
                            verdict.end_saves = "after " + replay;
                            return verdict;
                        });
                } catch (const DatabaseError&) {
                    any = true;  // SQLite busy: try again
                }
                idle = any ? 0 : idle + 1;
                if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    for (auto& t : verifiers) t.join();
    EXPECT_EQ(judged, kAccounts * kEach);
    EXPECT_FALSE(out_of_order);
    EXPECT_EQ(store_->queued_sessions(), 0);
}

// Fair across accounts: one account's backlog never holds back another's
// session, and an account past its CPU budget for the hour waits its turn.
TEST_P(StoreTest, OneAccountsBacklogNeverDelaysAnothersAndABudgetHoldsAFloodBack) {
    const Account flood = make("h1", "Flo"), other = make("h2", "Ann");
    for (int k = 0; k < 5; ++k) store_->add_session(flood.id, "f" + std::to_string(k), "flood", "[]");
    store_->add_session(other.id, "o", "other", "[]");
    std::vector<std::string> order;
    auto judge = [&](const std::string& replay, const std::string&, const std::string&) {
        order.push_back(replay);
        Verdict v;
        v.accepted = true;
        v.cpu_seconds = 2;
        return v;
    };
    store_->set_cpu_budget(5000);  // two and a bit sessions an hour
    while (store_->verify_next(judge)) {
    }
    EXPECT_EQ(order, (std::vector<std::string>{"flood", "other", "flood", "flood"}));
    EXPECT_EQ(store_->queued_sessions(), 2) << "the rest wait for the budget";
    store_->set_cpu_budget(0);
    while (store_->verify_next(judge)) {
    }
    EXPECT_EQ(store_->queued_sessions(), 0);
}

TEST_P(StoreTest, ReplaysAreKeptOnlyBehindABoardEntryOrAmongTheLatest) {
    const Account a = make("h", "Ann");
    for (int k = 0; k < 9; ++k) {
        store_->add_session(a.id, "d" + std::to_string(k), "replay " + std::to_string(k), "[]");
        store_->verify_next([&](const std::string&, const std::string&, const std::string&) {
            Verdict v;
            v.accepted = true;
            if (k == 1) v.scores = {{"LB_PLANE", 50}};  // the best: its session backs the entry
            if (k == 6) v.scores = {{"LB_PLANE", 10}};
            return v;
        });
    }
    std::vector<std::int64_t> kept;
    for (const Row& r : db_->query("SELECT id FROM sessions WHERE replay <> '' ORDER BY id"))
        kept.push_back(r.integer(0));
    EXPECT_EQ(kept, (std::vector<std::int64_t>{2, 6, 7, 8, 9}));
    EXPECT_EQ(store_->kept_bytes(a.id), static_cast<std::int64_t>(5 * std::string("replay 0").size()));
}

TEST_P(StoreTest, TicketsAreHeldInBoundsAndEachOpensOneSession) {
    const Account a = make("h", "Ann");
    const auto first = store_->issue_tickets(a.id, 5, 6, 60'000);
    EXPECT_EQ(first.size(), 5u);
    EXPECT_EQ(store_->issue_tickets(a.id, 5, 6, 60'000).size(), 1u) << "no more than six unspent in hand";
    const auto t = store_->ticket(first[0].id);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->account_id, a.id);
    EXPECT_EQ(t->seed, first[0].seed);
    EXPECT_NE(first[0].seed, first[1].seed);
    EXPECT_TRUE(store_->spend_ticket(t->id, "session one"));
    EXPECT_TRUE(store_->spend_ticket(t->id, "session one")) << "its later parts";
    EXPECT_FALSE(store_->spend_ticket(t->id, "session two"));
    EXPECT_EQ(store_->issue_tickets(a.id, 5, 6, 60'000).size(), 1u) << "a spent one leaves room for another";
    EXPECT_EQ(store_->server_secret("k", [] { return "made once"; }), "made once");
    EXPECT_EQ(store_->server_secret("k", [] { return "made again"; }), "made once");
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace server
