#include "server/request_readers.h"

#include <gtest/gtest.h>

namespace server {
namespace {

TEST(DisplayName, KeepsReadableNamesAndRefusesTheRest) {
    struct Case {
        std::string name;
        bool good;
    };
    const Case cases[] = {
        {"Ann", true},
        {"Zoë Ångström", true},
        {"玩家一号", true},
        {"a b-c_d.e'f", true},
        {"A", false},                   // too short
        {std::string(25, 'x'), false},  // too long
        {std::string(24, 'x'), true},
        {" Ann", false},
        {"Ann ", false},
        {"An  n", false},
        {"An\nn", false},
        {"An\x7fn", false},
        {"An\xc2\x85n", false},       // C1 control
        {"An\xe2\x80\xaen", false},   // right-to-left override
        {"An\xe2\x80\x8bn", false},   // zero-width space
        {"\xc3\x28", false},          // broken UTF-8
        {"\xc0\xaf\xc0\xaf", false},  // overlong
    };
    for (const Case& c : cases) EXPECT_EQ(name_problem(c.name).empty(), c.good) << c.name;
}

TEST(BearerSecret, TakesOnlySixtyFourLowerHexDigits) {
    const std::string good(64, 'a');
    EXPECT_EQ(bearer_secret("Bearer " + good), good);
    EXPECT_FALSE(bearer_secret("Bearer " + std::string(63, 'a')));
    EXPECT_FALSE(bearer_secret("Bearer " + std::string(64, 'G')));
    EXPECT_FALSE(bearer_secret("Basic " + good));
    EXPECT_FALSE(bearer_secret(""));
}

TEST(SessionUpload, ReadsTheReplayAndItsClaims) {
    const auto r = read_session_upload(
        R"({"replay": "# gyrelle-replay 1\n", "scores": [{"board": "LB_BIRD", "score": 12}]})", 1000);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.replay, "# gyrelle-replay 1\n");
    ASSERT_EQ(r.scores.size(), 1u);
    EXPECT_EQ(r.scores[0], (app::ScorePost{"LB_BIRD", 12}));
}

TEST(SessionUpload, RefusesWhatIsMalformed) {
    const char* bad[] = {
        "",
        "[]",
        "{\"replay\": 3}",
        R"({"replay": "x", "scores": {}})",
        R"({"replay": "x", "scores": [{"board": "B"}]})",
        R"({"replay": "x", "scores": [{"board": "", "score": 1}]})",
        R"({"replay": "\u0000"})",
        R"({"replay": "x", "scores": [{"board": "B", "score": "1"}]})",
    };
    for (const char* body : bad) EXPECT_FALSE(read_session_upload(body, 1000).ok()) << body;
    EXPECT_NE(read_session_upload(R"({"replay": "0123456789"})", 5).error.find("larger"), std::string::npos);
}

TEST(Range, DefaultsToTheTopHundredAndChecksBounds) {
    EXPECT_EQ(read_range(nullptr, nullptr).limit, 100);
    const std::string ten = "10", zero = "0", many = "101", word = "x", three = "3";
    EXPECT_EQ(read_range(&three, &ten).limit, 10);
    EXPECT_EQ(read_range(&three, &ten).first, 3);
    for (const std::string* bad : {&zero, &many, &word}) EXPECT_FALSE(read_range(nullptr, bad).ok()) << *bad;
    EXPECT_FALSE(read_range(&zero, nullptr).ok());
}

TEST(NameRequest, IsOptionalAtSignInAndRequiredForARename) {
    EXPECT_TRUE(read_name_request("", false).ok());
    EXPECT_FALSE(read_name_request("", true).ok());
    EXPECT_EQ(read_name_request(R"({"name": "Ann"})", true).name, "Ann");
    EXPECT_FALSE(read_name_request(R"({"name": 5})", false).ok());
    EXPECT_FALSE(read_name_request(R"({"name": "\u0007bell"})", false).ok());
}

}  // namespace
}  // namespace server
