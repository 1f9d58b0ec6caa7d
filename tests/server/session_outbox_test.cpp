// The outbox's sealing of a session cut short (a tab closed, a game killed):
// up to its last checkpoint with the scores posted by then, or as it is
// when it has none; and a session sealed whole leaves no checkpoint behind.
// The part of a session played so far, kept after each run, in place of
// the one before, and folded into the session once it is sealed.

#include "app/online/session_outbox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "server_test_support.h"

namespace app::online {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kReplay =
    "# seed 7\n"
    "# os android\n"
    "50 down 240 560\n"
    "120 up 240 560\n"
    "130 down 240 560\n";

class SessionOutboxTest : public ::testing::Test {
protected:
    void write_current(const std::string& text) const {
        std::ofstream(outbox_.current_file(), std::ios::binary) << text;
    }
    // The only waiting upload, as JSON.
    json sealed() const {
        const auto waiting = outbox_.waiting();
        EXPECT_EQ(waiting.size(), 1u);
        return waiting.empty() ? json() : json::parse(*outbox_.read(waiting.front()));
    }
    gyrelle::testing::ScratchDir dir_{"outbox", ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    SessionOutbox outbox_{dir_};
};

TEST_F(SessionOutboxTest, ASessionCutShortGoesUpAsFarAsItsCheckpointWithTheScoresPostedByThen) {
    write_current(kReplay);
    ASSERT_TRUE(outbox_.checkpoint(120, {{"LB_PLANE", 3}}));
    std::string error;
    ASSERT_TRUE(outbox_.seal_interrupted(error)) << error;
    const json body = sealed();
    EXPECT_EQ(body["replay"], "# seed 7\n# os android\n50 down 240 560\n120 up 240 560\n# frames 120\n");
    EXPECT_EQ(body["scores"], json::parse(R"([{"board": "LB_PLANE", "score": 3.0}])"));
    EXPECT_FALSE(fs::exists(outbox_.current_file()));
}

TEST_F(SessionOutboxTest, WithoutACheckpointTheSessionGoesUpAsItIsClaimingNothing) {
    write_current(kReplay);
    std::string error;
    ASSERT_TRUE(outbox_.seal_interrupted(error)) << error;
    const json body = sealed();
    EXPECT_EQ(body["replay"], kReplay);
    EXPECT_EQ(body["scores"], json::array());
}

TEST_F(SessionOutboxTest, ASessionSealedWholeLeavesNoCheckpointForTheNext) {
    write_current(kReplay);
    ASSERT_TRUE(outbox_.checkpoint(60, {}));
    std::string error;
    ASSERT_TRUE(outbox_.seal_current({{"LB_BIRD", 5}}, error)) << error;
    write_current(kReplay);  // the next session, then killed
    ASSERT_TRUE(outbox_.seal_interrupted(error)) << error;
    const auto waiting = outbox_.waiting();
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(json::parse(*outbox_.read(waiting[1]))["replay"], kReplay) << "not cut at the old checkpoint";
}

TEST_F(SessionOutboxTest, EachRunsPartReplacesTheOneBeforeAndTheSealedSessionReplacesThemAll) {
    write_current(kReplay);
    std::string error;
    ASSERT_TRUE(outbox_.keep_part(60, {{"LB_PLANE", 3}}, error)) << error;
    ASSERT_TRUE(outbox_.keep_part(125, {{"LB_PLANE", 3}, {"LB_PLANE", 8}}, error)) << error;
    json part = sealed();
    EXPECT_EQ(part["replay"], "# seed 7\n# os android\n50 down 240 560\n120 up 240 560\n# frames 125\n");
    EXPECT_EQ(part["scores"].size(), 2u);
    EXPECT_EQ(part["ongoing"], true);
    EXPECT_TRUE(fs::exists(outbox_.current_file())) << "the session goes on";
    ASSERT_TRUE(outbox_.seal_current({{"LB_PLANE", 3}, {"LB_PLANE", 8}, {"LB_BIRD", 1}}, error)) << error;
    const json whole = sealed();
    EXPECT_EQ(whole["replay"], kReplay);
    EXPECT_FALSE(whole.contains("ongoing"));
}

TEST_F(SessionOutboxTest, ASessionKilledAfterAPartGoesUpAtLeastAsFarAsThatPart) {
    write_current(kReplay);
    std::string error;
    ASSERT_TRUE(outbox_.keep_part(125, {{"LB_PLANE", 8}}, error)) << error;
    ASSERT_TRUE(outbox_.seal_interrupted(error)) << error;  // the next start
    const json body = sealed();
    EXPECT_EQ(body["replay"], "# seed 7\n# os android\n50 down 240 560\n120 up 240 560\n# frames 125\n");
    EXPECT_EQ(body["scores"], json::parse(R"([{"board": "LB_PLANE", "score": 8.0}])"));
    EXPECT_FALSE(body.contains("ongoing"));
}

TEST_F(SessionOutboxTest, APartLeavesOutALineTheGameIsStillWriting) {
    write_current(kReplay + "13");  // "1300 down ..." half written
    std::string error;
    ASSERT_TRUE(outbox_.keep_part(125, {}, error)) << error;
    EXPECT_EQ(sealed()["replay"], "# seed 7\n# os android\n50 down 240 560\n120 up 240 560\n# frames 125\n");
}

TEST_F(SessionOutboxTest, APartWaitsBehindTheSessionsBeforeIt) {
    write_current(kReplay);
    std::string error;
    ASSERT_TRUE(outbox_.seal_current({}, error)) << error;
    write_current(kReplay);
    ASSERT_TRUE(outbox_.keep_part(60, {{"LB_BIRD", 2}}, error)) << error;
    const auto waiting = outbox_.waiting();
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0].filename(), "00000001.json");
    EXPECT_EQ(waiting[1].filename(), "00000002.part.json");
}

}  // namespace
}  // namespace app::online
