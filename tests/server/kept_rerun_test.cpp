// A session verified a part at a time carries each part on from the re-run
// of the one before, kept alive in the verifier; every verdict must be what
// re-running the part from the session's start gives, whether the kept run
// was there, did not match, or was let go.

#include <gtest/gtest.h>

#include "replay/replay_cut.h"
#include "server/session_progress.h"
#include "server/store.h"
#include "server/verifier.h"
#include "server_test_support.h"

namespace server {
namespace {

using testing::RecordedSession;

constexpr long kSessionFrames = 6000;
constexpr long kPartFrames = 1500;

// An autoplayed phone session of several runs, from an empty data folder.
const RecordedSession& played_session(std::uint64_t seed) {
    static std::map<std::uint64_t, RecordedSession> made;
    if (auto it = made.find(seed); it != made.end()) return it->second;
    testing::ScratchDir dir("kept-rerun", "session-" + std::to_string(seed));
    return made[seed] = testing::record_session(dir / "data", seed, kSessionFrames);
}

// What the store tells the verifier of a part, leaving out the rules a
// session keeps before any re-run: these tests are about re-runs.
UploadContext part_context(bool ongoing, std::optional<SessionProgress> progress) {
    UploadContext u;
    u.ongoing = ongoing;
    u.progress = std::move(progress);
    return u;
}

// The session's parts as the client sends them: cut every kPartFrames, the last the whole.
std::vector<std::string> parts_of(const std::string& replay) {
    std::vector<std::string> parts;
    for (long f = kPartFrames; f < kSessionFrames; f += kPartFrames)
        parts.push_back(app::online::cut_replay_at(replay, f));
    parts.push_back(replay);
    return parts;
}

// What the store would hold of the session once this part was accepted.
SessionProgress progress_after(const std::string& part, const Verdict& v) {
    return {v.frames, static_cast<long>(v.scores.size()), static_cast<long>(v.achievements.size()),
            part_digest(part, v.frames), false};
}

// The claims an honest client sends with a part: what the game posted in it.
std::string honest_claims(const std::string& part) {
    const RerunResult run = rerun_session(app::parse_replay(part).replay, testing::game_assets(), RerunLimits{});
    return testing::claims_json(run.scores);
}

void expect_same_verdict(const Verdict& got, const Verdict& full, const std::string& what) {
    EXPECT_EQ(got.accepted, full.accepted) << what << ": " << got.message;
    EXPECT_EQ(got.reason, full.reason) << what;
    EXPECT_EQ(got.message, full.message) << what;
    EXPECT_EQ(got.frames, full.frames) << what;
    EXPECT_EQ(got.scores, full.scores) << what;
    EXPECT_EQ(got.achievements, full.achievements) << what;
    EXPECT_EQ(got.end_saves, full.end_saves) << what;
}

class KeptRerunTest : public ::testing::Test {
protected:
    // The verdict on a part re-run from its session's start, by a verifier that keeps nothing.
    Verdict full(const std::string& part, const std::string& claims) const {
        return from_start_.judge(part, claims, "");
    }
    Verifier from_start_{testing::game_assets(), RerunLimits{}, LiveRerunBounds{0, 0, {}}};
};

TEST_F(KeptRerunTest, EveryPartCarriedOnGivesTheVerdictOfAFullRerun) {
    const RecordedSession& s = played_session(51);
    ASSERT_GE(s.scores.size(), 2u) << "the session should span several runs";
    const Verifier kept(testing::game_assets(), RerunLimits{});
    const std::vector<std::string> parts = parts_of(s.replay);
    std::optional<SessionProgress> progress;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        const std::string what = "part " + std::to_string(i + 1);
        const std::string claims = honest_claims(parts[i]);
        const Verdict got = kept.judge(parts[i], claims, "", part_context(!last, progress));
        expect_same_verdict(got, full(parts[i], claims), what);
        ASSERT_TRUE(got.accepted) << what << ": " << got.message;
        EXPECT_EQ(got.frames_played, i == 0 ? kPartFrames : got.frames - progress->frames)
            << what << " should carry on the part before";
        progress = progress_after(parts[i], got);
    }
    EXPECT_EQ(kept.kept_runs(), 0u) << "the last part leaves nothing to carry on";
}

// Two players' sessions verified turn about: each part carries on its own
// session's run, whatever the other left in the engine.
TEST_F(KeptRerunTest, SessionsVerifiedTurnAboutEachCarryOnTheirOwnRun) {
    const std::vector<std::string> a = parts_of(played_session(51).replay), b = parts_of(played_session(52).replay);
    const Verifier kept(testing::game_assets(), RerunLimits{});
    std::optional<SessionProgress> progress_a, progress_b;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const bool last = i + 1 == a.size();
        for (auto [parts, progress, name] : {std::tuple{&a, &progress_a, "a"}, std::tuple{&b, &progress_b, "b"}}) {
            const std::string& part = (*parts)[i];
            const std::string what = std::string(name) + " part " + std::to_string(i + 1);
            const std::string claims = honest_claims(part);
            const Verdict got = kept.judge(part, claims, "", part_context(!last, *progress));
            expect_same_verdict(got, full(part, claims), what);
            ASSERT_TRUE(got.accepted) << what << ": " << got.message;
            EXPECT_EQ(got.frames_played, i == 0 ? kPartFrames : got.frames - (*progress)->frames) << what;
            *progress = progress_after(part, got);
        }
    }
}

// Cases where the kept run cannot be used: each falls back to a full re-run with the same verdict.
TEST_F(KeptRerunTest, APartTheKeptRunCannotCarryOnIsRerunFromTheStart) {
    const RecordedSession& s = played_session(51);
    const std::vector<std::string> parts = parts_of(s.replay);
    const std::string& first = parts[0];
    const std::string& second = parts[1];
    struct Case {
        const char* what;
        LiveRerunBounds bounds;
        std::string next;                    // the part judged after the first
        bool other_session_between = false;  // another session's part judged in between
    };
    std::string moved = second;  // the first press moved a frame, inside the verified part
    {
        const auto at = moved.find(" down ");
        const auto line = moved.rfind('\n', at) + 1;
        const long frame = std::stol(moved.substr(line, at - line));
        moved.replace(line, at - line, std::to_string(frame + 1));
    }
    const Case cases[] = {
        {"evicted by another session", LiveRerunBounds{1, 1u << 30, std::chrono::seconds{600}}, second, true},
        {"let go once idle", LiveRerunBounds{8, 1u << 30, std::chrono::seconds{-1}}, second},
        {"over the memory bound", LiveRerunBounds{8, 1024, std::chrono::seconds{600}}, second},
        {"not extending the kept run", LiveRerunBounds{}, moved},
    };
    const std::string other_first = parts_of(played_session(52).replay)[0];
    for (const Case& c : cases) {
        const Verifier kept(testing::game_assets(), RerunLimits{}, c.bounds);
        const Verdict one = kept.judge(first, honest_claims(first), "", part_context(true, {}));
        ASSERT_TRUE(one.accepted) << c.what << ": " << one.message;
        if (c.other_session_between) {
            const Verdict other = kept.judge(other_first, honest_claims(other_first), "", part_context(true, {}));
            ASSERT_TRUE(other.accepted) << c.what << ": " << other.message;
        }
        const std::string claims = honest_claims(c.next);
        const Verdict got = kept.judge(c.next, claims, "", part_context(true, progress_after(first, one)));
        expect_same_verdict(got, full(c.next, claims), c.what);
        EXPECT_EQ(got.frames_played, got.frames) << c.what << " should be re-run from the start";
    }
}

TEST_F(KeptRerunTest, AForgedScoreOnACarriedOnPartIsRefusedAsByAFullRerun) {
    const RecordedSession& s = played_session(51);
    const std::vector<std::string> parts = parts_of(s.replay);
    const Verifier kept(testing::game_assets(), RerunLimits{});
    const Verdict one = kept.judge(parts[0], honest_claims(parts[0]), "", part_context(true, {}));
    ASSERT_TRUE(one.accepted) << one.message;
    std::vector<app::ScorePost> forged =
        rerun_session(app::parse_replay(parts[1]).replay, testing::game_assets(), RerunLimits{}).scores;
    forged.push_back({"LB_PLANE", 9999});
    const std::string claims = testing::claims_json(forged);
    const Verdict got = kept.judge(parts[1], claims, "", part_context(true, progress_after(parts[0], one)));
    EXPECT_EQ(got.frames_played, got.frames - one.frames) << "carried on";
    EXPECT_EQ(got.reason, "score_mismatch");
    expect_same_verdict(got, full(parts[1], claims), "forged");
    EXPECT_EQ(kept.kept_runs(), 0u) << "a refused part's run is not kept";
}

// Through the store on SQLite: the same session verified by a verifier that
// keeps runs and by one that keeps none leaves the same tables.
TEST_F(KeptRerunTest, TheStoreEndsTheSameWithOrWithoutKeptRuns) {
    const RecordedSession& s = played_session(51);
    const std::vector<std::string> parts = parts_of(s.replay);
    struct Outcome {
        std::vector<std::string> statuses;
        std::vector<BoardEntry> board;
        std::vector<AchievementState> achievements;
        std::string saves;
        long frames_played = 0;
    };
    const auto verify_all = [&](const Verifier& verifier, const std::string& name) {
        testing::ScratchDir dir("kept-rerun", name);
        const auto db = open_database(testing::database_url_for("sqlite", dir));
        Store store(*db);
        store.create_schema();
        bool created = false;
        const Account a = *store.sign_in("hash", "Ann", created);
        Outcome out;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const bool last = i + 1 == parts.size();
            const auto id =
                store.add_session(a.id, "part" + std::to_string(i), parts[i], honest_claims(parts[i]), !last);
            while (store.verify_next(
                [&](const std::string& r, const std::string& c, const std::string& sv, const UploadContext& u) {
                    // Re-runs are what this compares, not the rules a session keeps before one.
                    UploadContext rerun_only = u;
                    rerun_only.ruled = false;
                    const Verdict v = verifier.judge(r, c, sv, rerun_only);
                    out.frames_played += v.frames_played;
                    return v;
                })) {
            }
            out.statuses.push_back(store.session(a.id, id)->status);
        }
        for (const char* board : {"LB_BIRD", "LB_PLANE", "LB_ZIGZAG"})
            for (const BoardEntry& e : store.leaderboard(board, 1, 10)) out.board.push_back(e);
        out.achievements = store.achievements(a.id);
        out.saves = store.account("hash")->saves;
        return out;
    };
    const Verifier kept(testing::game_assets(), RerunLimits{});
    const Outcome with = verify_all(kept, "with");
    const Outcome without = verify_all(from_start_, "without");
    EXPECT_EQ(with.statuses, std::vector<std::string>(parts.size(), "verified"));
    EXPECT_EQ(with.statuses, without.statuses);
    ASSERT_EQ(with.board.size(), without.board.size());
    ASSERT_FALSE(with.board.empty());
    for (std::size_t i = 0; i < with.board.size(); ++i) EXPECT_EQ(with.board[i].score, without.board[i].score);
    ASSERT_EQ(with.achievements.size(), without.achievements.size());
    for (std::size_t i = 0; i < with.achievements.size(); ++i) {
        EXPECT_EQ(with.achievements[i].id, without.achievements[i].id);
        EXPECT_EQ(with.achievements[i].steps_done, without.achievements[i].steps_done);
        EXPECT_EQ(with.achievements[i].percent, without.achievements[i].percent);
    }
    EXPECT_EQ(with.saves, without.saves);
    EXPECT_FALSE(with.saves.empty());
    EXPECT_EQ(with.frames_played, kSessionFrames) << "each frame re-run once";
    EXPECT_EQ(without.frames_played, kSessionFrames * (1 + 2 + 3 + 4) / 4);
}

}  // namespace
}  // namespace server
