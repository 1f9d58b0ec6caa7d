// The verification rule on real recorded sessions: honest ones count, and a
// moved input, a forged score or edited saves are refused with their reason.

#include "server/verifier.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "server/session_rerun.h"
#include "server_test_support.h"

namespace server {
namespace {

using testing::RecordedSession;

class VerifierTest : public ::testing::Test {
protected:
    Verdict judge(const std::string& replay, const std::vector<app::ScorePost>& claims, const std::string& saves = "") {
        return verifier_.judge(replay, testing::claims_json(claims), saves);
    }
    // A session of 3000 frames from an empty data folder, with a score posted.
    static const RecordedSession& first_session() {
        static const RecordedSession s = [] {
            testing::ScratchDir dir("verifier", "first");
            RecordedSession r = testing::record_session(dir / "data", 21, 3000);
            return r;
        }();
        return s;
    }
    testing::ScratchDir scratch_{"verifier", ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    Verifier verifier_{testing::game_assets(), RerunLimits{}};
};

TEST_F(VerifierTest, AnHonestSessionIsAcceptedWithItsScoresAndEndSaves) {
    const RecordedSession& s = first_session();
    ASSERT_FALSE(s.scores.empty()) << "the autoplayed session should have posted a score";
    const Verdict v = judge(s.replay, s.scores);
    EXPECT_TRUE(v.accepted) << v.message;
    EXPECT_EQ(v.scores, s.scores);
    EXPECT_EQ(v.frames, 3000);
    EXPECT_FALSE(v.end_saves.empty());
    EXPECT_FALSE(v.achievements.empty());
}

TEST_F(VerifierTest, TheNextSessionStartsFromTheVerifiedEndSaves) {
    const auto data = scratch_ / "data";
    const RecordedSession one = testing::record_session(data, 31, 1500);
    const RecordedSession two = testing::record_session(data, 32, 1500);
    const Verdict first = judge(one.replay, one.scores);
    ASSERT_TRUE(first.accepted) << first.message;
    const Verdict second = judge(two.replay, two.scores, first.end_saves);
    EXPECT_TRUE(second.accepted) << second.message;
    // Played against the empty state instead, the same session is stale.
    EXPECT_EQ(judge(two.replay, two.scores, "").reason, "stale_start");
}

TEST_F(VerifierTest, AForgedScoreIsRefused) {
    const RecordedSession& s = first_session();
    ASSERT_FALSE(s.scores.empty());
    struct Case {
        const char* what;
        std::vector<app::ScorePost> claims;
    };
    std::vector<app::ScorePost> higher = s.scores, other_board = s.scores, extra = s.scores;
    higher[0].score += 1;
    other_board[0].board = other_board[0].board == "LB_BIRD" ? "LB_PLANE" : "LB_BIRD";
    extra.push_back({"LB_ZIGZAG", 500});
    for (const Case& c : {Case{"a higher score", higher}, Case{"another board", other_board},
                          Case{"an extra post", extra}, Case{"no posts", {}}}) {
        const Verdict v = judge(s.replay, c.claims);
        EXPECT_FALSE(v.accepted) << c.what;
        EXPECT_EQ(v.reason, "score_mismatch") << c.what;
        EXPECT_NE(v.message.find("re-run"), std::string::npos) << c.what;
    }
}

TEST_F(VerifierTest, AReplayWithOneInputMovedIsRefused) {
    const RecordedSession& s = first_session();
    // Moves the middle press of the run (and its release) 9 frames later.
    std::vector<std::string> lines;
    std::istringstream in(s.replay);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    static const std::regex event(R"(^(\d+) (down|up)( .*)$)");
    std::vector<std::size_t> presses;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (std::smatch m; std::regex_match(lines[i], m, event) && m[2] == "down") presses.push_back(i);
    ASSERT_GT(presses.size(), 10u);
    const std::size_t at = presses[presses.size() / 2];
    for (const std::size_t i : {at, at + 1}) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, event)) << lines[i];
        lines[i] = std::to_string(std::stol(m[1]) + 9) + " " + m[2].str() + m[3].str();
    }
    std::string moved;
    for (const std::string& line : lines) moved += line + "\n";
    const Verdict v = judge(moved, s.scores);
    EXPECT_FALSE(v.accepted);
    EXPECT_EQ(v.reason, "score_mismatch") << v.message;
}

TEST_F(VerifierTest, ASessionFromEditedSavesIsRefusedAsStale) {
    const auto data = scratch_ / "data";
    const RecordedSession one = testing::record_session(data, 41, 1500);
    const Verdict first = judge(one.replay, one.scores);
    ASSERT_TRUE(first.accepted) << first.message;
    // The player hands themselves a thousand gems before the next session.
    std::filesystem::path progress = data / "gyrelle.json";
    std::ofstream(progress, std::ios::trunc) << "{\"coins\": 1000}\n";
    const RecordedSession two = testing::record_session(data, 42, 1500);
    const Verdict v = judge(two.replay, two.scores, first.end_saves);
    EXPECT_FALSE(v.accepted);
    EXPECT_EQ(v.reason, "stale_start");
    EXPECT_NE(v.message.find("last verified saves"), std::string::npos);
}

TEST_F(VerifierTest, LimitsRefuseLongSessionsAndBrokenReplays) {
    const RecordedSession& s = first_session();
    Verifier strict(testing::game_assets(), RerunLimits{1000, 30});
    EXPECT_EQ(strict.judge(s.replay, testing::claims_json(s.scores), "").reason, "rejected_run");
    Verifier hasty(testing::game_assets(), RerunLimits{1000000, 1e-9});
    const Verdict slow = hasty.judge(s.replay, testing::claims_json(s.scores), "");
    EXPECT_EQ(slow.reason, "rejected_run");
    EXPECT_NE(slow.message.find("CPU"), std::string::npos) << slow.message;
    EXPECT_EQ(judge("not a replay", {}).reason, "unreadable");
    // A replay cut before its '# frames' line (the game ended badly) cannot be judged.
    const std::string cut = s.replay.substr(0, s.replay.rfind("# frames"));
    EXPECT_EQ(judge(cut, s.scores).reason, "rejected_run");
}

TEST(SavesText, ReadsBackWhatItWrites) {
    const std::vector<app::SavedFile> files = {{"gyrelle.json", "{\"coins\": 3}\n"}, {"gyrelle.data", "a\tb\\\"\x01"}};
    const auto back = saves_from_text(saves_text(files));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].name, "gyrelle.data");  // sorted by name
    EXPECT_EQ(back[0].bytes, files[1].bytes);
    EXPECT_EQ(saves_text(back), saves_text(files));
}

}  // namespace
}  // namespace server
