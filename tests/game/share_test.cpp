#include "services/share.h"

#include <string>
#include <vector>

#include "core/release_config.h"
#include "game_fixture.h"

namespace gyrelle::testing {
namespace {

struct EncodeCase {
    const char* name;
    std::string in;
    std::string out;
};

class EncodeShareText : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeShareText, MatchesTable) {
    EXPECT_EQ(encode_share_text(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeShareText,
    ::testing::Values(
        EncodeCase{"Empty", "", ""}, EncodeCase{"PercentOnce", "100% 5%25", "100%25 5%2525"},
        EncodeCase{"PercentThenLaterRows", "%#!", "%25%23%21"},
        EncodeCase{"VerticalLineAndComma", "a|b,c||,", "a%7Cb%2Cc%7C%7C%2C"},
        EncodeCase{"PlainTextUnchanged", "Abc xyz 0189", "Abc xyz 0189"},
        EncodeCase{"HeartUnchanged", "I \u2665 it", "I \u2665 it"},  // its UTF-8 holds byte 0xA5
        EncodeCase{"AccentedUnchanged", "caf\u00E9 \u00C0", "caf\u00E9 \u00C0"},
        EncodeCase{"UnlistedLatin1Unchanged", "\u00A0\u00A4\u00B0\u00BE", "\u00A0\u00A4\u00B0\u00BE"},
        EncodeCase{"MasculineOrdinal", "1\u00BA", "1%BA"}, EncodeCase{"OneHalf", "\u00BD cup", "%BD cup"},
        EncodeCase{"EveryRowInOrder",
                   "%\"#$!&'()*+,-./:;<=>?@[\\]^_`{|}~"
                   "\u00A2\u00A3\u00A5\u00A7\u00AB\u00AC\u00AF\u00BA\u00B1\u00AA\u00B5\u00BB\u00BC\u00BD\u00BF",
                   "%25%22%23%24%21%26%27%28%29%2A%2B%2C%2D%2E%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%5F%60%7B%7C%7D%7E"
                   "%A2%A3%A5%A7%AB%AC%AF%BA%B1%AA%B5%BB%BC%BD%BF"},
        EncodeCase{"ScoreTweet", "I got 12 in #Gyrelle! check my name on leader boards",
                   "I got 12 in %23Gyrelle%21 check my name on leader boards"},
        EncodeCase{"StorePageFully", "https://play.google.com/store/apps/details?id=game.gyrelle&hl=en",
                   "https%3A%2F%2Fplay%2Egoogle%2Ecom%2Fstore%2Fapps%2Fdetails%3Fid%3Dgame%2Egyrelle%26hl%3Den"},
        // Bytes that are not a whole character go through as they are.
        EncodeCase{"LoneContinuationByte",
                   "a\xA2"
                   "b",
                   "a\xA2"
                   "b"},
        EncodeCase{"LeadByteAtEnd", "a\xC2", "a\xC2"}, EncodeCase{"LeadByteBeforeAscii", "\xC2!", "\xC2%21"},
        EncodeCase{"BrokenLeadThenCharacter", "\xC2\xC2\xA2", "\xC2%A2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScoreTexts, WriteTheScoreAsAWholeNumber) {
    EXPECT_EQ(score_tweet_text(12), "I got 12 in #Gyrelle! check my name on leader boards");
    EXPECT_EQ(score_tweet_text(0), "I got 0 in #Gyrelle! check my name on leader boards");
    EXPECT_EQ(score_facebook_text(1234), "WOHA, I got 1234!in Gyrelle Go check my name on leaderboard :)");
}

class ShareTest : public GameTest {
protected:
    // The one address the operation opened; every one opens a new window.
    std::string opened() {
        const auto& urls = world().opened_urls();
        EXPECT_EQ(urls.size(), 1u);
        if (urls.empty()) return {};
        EXPECT_EQ(urls.back().target, "_blank");
        return urls.back().url;
    }
    const std::string& twitter() { return release_config().twitter_base; }
};

TEST_F(ShareTest, TweetEncodesTextAndLink) {
    share_tweet(start(), score_tweet_text(12), "https://a.b/c?d=e");
    EXPECT_EQ(opened(), twitter() +
                            "/intent/tweet?text=I got 12 in %23Gyrelle%21 check my name on leader boards"
                            "&url=https%3A%2F%2Fa%2Eb%2Fc%3Fd%3De");
}

TEST_F(ShareTest, TweetWithoutLinkHasNoUrlKey) {
    share_tweet(start(), "50% off!", "");
    EXPECT_EQ(opened(), twitter() + "/intent/tweet?text=50%25 off%21");
}

struct RawCase {
    const char* name;
    void (*share)(runtime::World&);
    std::string tail;
};

class ShareRaw : public ShareTest, public ::testing::WithParamInterface<RawCase> {};

// Follow, favourite and retweet pass their argument through unencoded.
TEST_P(ShareRaw, OpensTheArgumentUnencoded) {
    GetParam().share(start());
    EXPECT_EQ(opened(), twitter() + GetParam().tail);
}

INSTANTIATE_TEST_SUITE_P(Operations, ShareRaw,
                         ::testing::Values(RawCase{"Follow", [](runtime::World& w) { share_follow(w, "some_one.x"); },
                                                   "/intent/user?screen_name=some_one.x"},
                                           RawCase{"Favorite",
                                                   [](runtime::World& w) { share_favorite(w, 1234567890123.0); },
                                                   "/intent/favorite?tweet_id=1234567890123"},
                                           RawCase{"Retweet", [](runtime::World& w) { share_retweet(w, 1e20); },
                                                   "/intent/retweet?tweet_id=100000000000000000000"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShareTest, FacebookPostSharesTheEncodedLink) {
    share_facebook_post(start(), score_facebook_text(7), "https://gyrelle.game/?a=1&b=2");
    EXPECT_EQ(opened(), release_config().facebook_sharer_base +
                            "/sharer/sharer.php?u=https%3A%2F%2Fgyrelle%2Egame%2F%3Fa%3D1%26b%3D2");
}

TEST_F(ShareTest, FacebookPostWithoutLinkSharesTheText) {
    share_facebook_post(start(), "hi & bye", "");
    EXPECT_EQ(opened(), release_config().facebook_sharer_base + "/sharer/sharer.php?u=hi %26 bye");
}

}  // namespace
}  // namespace gyrelle::testing
