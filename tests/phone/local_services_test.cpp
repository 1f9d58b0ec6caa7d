/*
 * Checks the local game services, the overlay that draws their screens, and the local banner ads.
 * The service tests share a fixture in which a service is built over a Storage in a folder of the
 * test's own, and its answers arrive only through take_results, one call standing for one frame.
 * Two tests put the overlay into a World to see which input still reaches an entity while a screen
 * is open. The ads tests use no storage and judge by the recorded calls and the drawn strip.
 */
#include "runtime/phone/local_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "runtime/phone/local_ads.h"
#include "runtime/phone/services_overlay.h"
#include "runtime/world.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;

// Names of the test's own choosing: the services keep and write in whatever the game gives them.
constexpr const char* kKeptFile = "kept_services.json";
// The two faces must differ, because a test counts how often each one appears among the draw
// commands.
const OverlayFonts kFonts{"heading_face", "body_face"};
constexpr const char* kBannerFont = "banner_face";

class LocalServicesTest : public ::testing::Test {
protected:
    // Leaves the folder absent, not empty: a test that puts a file there first has to create the
    // folder itself.
    void SetUp() override {
        // The test's name and the process id keep tests that run at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() /
              ("gyrelle-services-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        // The callback drops the messages it is handed, so a test has to look at files and state
        // instead.
        storage = std::make_unique<Storage>(dir, [](const std::string&) {});
    }
    void TearDown() override { fs::remove_all(dir); }

    // The limits are small so that a test can reach and pass them in a few calls. "games" needs
    // three steps while "rate" has a step count of 0, which covers both ways of earning an
    // achievement.
    static LocalServicesOptions options() {
        LocalServicesOptions o;
        o.kept_file = kKeptFile;
        o.player_name = "ada";
        o.achievements = {{"games", "Play 3 games", 3}, {"rate", "Rate the game", 0}};
        o.leaderboards = {{"bird", "Bird", 0}, {"plane", "Plane", 0}};
        // A sign-in takes longer than other answers, so a test that waits the wrong number of
        // frames fails.
        o.sign_in_frames = 4;
        o.answer_frames = 2;
        o.kept_entries = 3;
        return o;
    }
    // Replaces the fixture's service but keeps its Storage, so a second call acts as a restart of
    // the game. The new service is built before the old one is destroyed, and references returned
    // by earlier calls dangle afterwards.
    LocalGameServices& make(LocalServicesOptions o = options()) {
        services = std::make_unique<LocalGameServices>(*storage, std::move(o));
        return *services;
    }
    // Runs frames as the world would, gathering what they hand over.
    std::vector<ServicesResult> frames(int n) {
        std::vector<ServicesResult> all;
        for (int i = 0; i < n; ++i)
            for (ServicesResult& r : services->take_results()) all.push_back(std::move(r));
        return all;
    }
    // Starts a new service, runs exactly the four frames the sign-in takes and discards the player
    // report, so that later calls of frames return only what the test itself asked for.
    LocalGameServices& signed_in() {
        make().sign_in();
        frames(4);
        return *services;
    }

    // Members are destroyed in reverse order, so the service goes before the storage it was built
    // over.
    fs::path dir;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<LocalGameServices> services;
};

TEST_F(LocalServicesTest, SignInReportsThePlayerAFewFramesLater) {
    auto& s = make();
    EXPECT_FALSE(s.signed_in());
    EXPECT_FALSE(s.available());
    s.sign_in();
    // With sign_in_frames at 4, three frames bring nothing and the fourth brings the player. The
    // signed-in state changes with that result, not with the call.
    EXPECT_TRUE(frames(3).empty());
    EXPECT_FALSE(s.available());
    const auto results = frames(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].number("id"), kResultPlayer);
    EXPECT_EQ(results[0].text("name"), "ada");
    EXPECT_EQ(results[0].text("playerid"), "local-ada");
    EXPECT_TRUE(s.signed_in());
    EXPECT_TRUE(s.available());
    s.sign_in();  // already signed in: nothing more arrives
    EXPECT_TRUE(frames(10).empty());
}

TEST_F(LocalServicesTest, PostsCountOnlyWhileSignedIn) {
    auto& s = make();
    s.achievement_increment("games", 1);
    s.achievement_post("rate", 100);
    s.post_score("bird", 5);
    EXPECT_EQ(s.achievements()[0].steps_done, 0);
    EXPECT_FALSE(s.achievements()[1].unlocked());
    EXPECT_TRUE(s.leaderboards()[0].entries.empty());
    // The calls are recorded although they changed nothing, with whole numbers written without
    // decimals.
    EXPECT_EQ(s.calls(), (std::vector<std::string>{"achievement_increment games 1", "achievement_post rate 100",
                                                   "post_score bird 5"}));
}

TEST_F(LocalServicesTest, IncrementsAndPostsMakeProgress) {
    // Progress is a percentage: one of three steps gives 33.3, and five steps stop at 100. Posts
    // keep the highest value, so 40 and then 20 stays 40. One increment completes "rate", which
    // has no steps to count, and a post to an id missing from the options adds it to the list.
    struct Case {
        const char* id;
        std::vector<int> increments;
        std::vector<double> posts;
        double progress;
    } cases[] = {
        {"games", {1}, {}, 100.0 / 3}, {"games", {1, 1, 1}, {}, 100}, {"games", {1, 1, 1, 1, 1}, {}, 100},
        {"games", {}, {50}, 50},       {"games", {1}, {100}, 100},    {"rate", {}, {100}, 100},
        {"rate", {}, {40, 20}, 40},    {"rate", {1}, {}, 100},        {"unlisted", {}, {100}, 100},
    };
    for (const Case& c : cases) {
        // Each row has to start without progress, since a new service would restore what the row
        // before had kept.
        fs::remove_all(dir);
        storage = std::make_unique<Storage>(dir, [](const std::string&) {});  // a storage would write back what it held
        auto& s = signed_in();
        for (int by : c.increments) s.achievement_increment(c.id, by);
        for (double p : c.posts) s.achievement_post(c.id, p);
        const auto& list = s.achievements();
        const auto it =
            std::find_if(list.begin(), list.end(), [&](const AchievementProgress& a) { return a.item.id == c.id; });
        // Stops the test here if the id is missing, because the lines below dereference the
        // iterator.
        ASSERT_NE(it, list.end()) << c.id;
        EXPECT_NEAR(it->progress(), c.progress, 1e-9) << c.id << " " << c.increments.size();
        EXPECT_EQ(it->unlocked(), c.progress >= 100) << c.id;
    }
}

TEST_F(LocalServicesTest, LeaderboardsKeepTheBestEntries) {
    auto& s = signed_in();
    // With kept_entries at 3, the six scores shrink to 12, 9 and 9: equal scores each keep a
    // place, and 7, 5 and 1 fall off.
    for (double score : {5.0, 9.0, 7.0, 9.0, 1.0, 12.0}) s.post_score("bird", score);
    s.post_score("plane", 3);
    std::vector<double> bird;
    for (const auto& e : s.leaderboards()[0].entries) bird.push_back(e.score);
    EXPECT_EQ(bird, (std::vector<double>{12, 9, 9}));
    EXPECT_EQ(s.leaderboards()[0].entries[0].name, "ada");
    // Scores on one board leave the other alone.
    EXPECT_EQ(s.leaderboards()[1].entries.size(), 1u);
}

TEST_F(LocalServicesTest, RequestsAreAnsweredLaterWithOtherIds) {
    auto& s = signed_in();
    s.post_score("bird", 8);
    s.post_score("bird", 3);
    s.achievement_increment("games", 2);
    s.load_leaderboard("bird", 1, 100, 0);
    s.load_challenges();
    s.load_friends();
    s.load_progress();
    // Only the four requests wait for an answer; the posts and the increment before them queue
    // nothing.
    EXPECT_EQ(s.results_waiting(), 4u);
    EXPECT_TRUE(frames(1).empty());
    // answer_frames is 2, so all four answers arrive in the second frame, in the order they were
    // requested.
    const auto results = frames(1);
    ASSERT_EQ(results.size(), 4u);
    for (const auto& r : results) EXPECT_NE(r.number("id"), kResultPlayer);
    EXPECT_EQ(results[0].number("id"), kResultLeaderboard);
    EXPECT_EQ(results[0].number("numentries"), 2);
    EXPECT_EQ(results[0].number("score0"), 8);
    // Keys count from 0 but ranks from 1, so the second entry, with score 3, has rank 2.
    EXPECT_EQ(results[0].number("rank1"), 2);
    EXPECT_EQ(results[1].number("id"), kResultChallenges);
    EXPECT_EQ(results[2].number("id"), kResultFriends);
    EXPECT_EQ(results[3].number("id"), kResultProgress);
    EXPECT_EQ(results[3].text("achievement0"), "games");
    // Two of three steps, about 66.7 percent.
    EXPECT_NEAR(results[3].number("progress0"), 200.0 / 3, 1e-9);
}

TEST_F(LocalServicesTest, TheKeptFileBringsEverythingBack) {
    {
        // The reference is kept inside this block because the next make() destroys the service it
        // refers to.
        auto& s = signed_in();
        s.achievement_increment("games", 2);
        s.achievement_post("rate", 100);
        s.post_score("plane", 42);
    }
    EXPECT_TRUE(fs::exists(dir / kKeptFile));
    auto& again = make();
    // A returning player is signed in at once and reported as after a sign-in.
    EXPECT_TRUE(again.available());
    EXPECT_EQ(again.achievements()[0].steps_done, 2);
    EXPECT_TRUE(again.achievements()[1].unlocked());
    ASSERT_EQ(again.leaderboards()[1].entries.size(), 1u);
    EXPECT_EQ(again.leaderboards()[1].entries[0].score, 42);
    // The restored player is still announced through a result, so a game that waits for it needs
    // no separate path for returning players.
    const auto results = frames(4);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].number("id"), kResultPlayer);
}

TEST_F(LocalServicesTest, ADamagedFileIsSetAsideAndTheServiceStartsAfresh) {
    // SetUp only removed the folder, and the stream below cannot create it.
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the service looks for it.
    std::ofstream(dir / kKeptFile) << "{ not json";
    auto& s = make();
    EXPECT_FALSE(s.signed_in());
    bool kept_aside = false;
    // The new name holds more than the marker, so the marker is searched for anywhere in it.
    for (const auto& e : fs::directory_iterator(dir))
        kept_aside = kept_aside || e.path().filename().string().find(".unreadable-") != std::string::npos;
    EXPECT_TRUE(kept_aside);
}

TEST_F(LocalServicesTest, WithoutAKeptFileNothingIsWrittenAndNothingComesBack) {
    LocalServicesOptions o = options();
    // An empty file name turns keeping off; the player and scores then last only as long as the
    // service object.
    o.kept_file.clear();
    make(o).sign_in();
    frames(4);
    services->post_score("bird", 9);
    EXPECT_TRUE(services->signed_in());
    // The folder may be missing or empty. The order matters: is_empty throws for a missing path,
    // and the && avoids calling it then.
    EXPECT_FALSE(fs::exists(dir) && !fs::is_empty(dir));
    auto& again = make(o);
    EXPECT_FALSE(again.signed_in());
    EXPECT_TRUE(again.leaderboards()[0].entries.empty());
}

TEST_F(LocalServicesTest, ScreensOpenOnlyForASignedInPlayerAndATapOrBackClosesThem) {
    auto& s = make();
    ServicesOverlay overlay(s, kFonts);
    // Nobody is signed in yet, so the request opens nothing.
    s.show_achievements();
    EXPECT_FALSE(overlay.modal());
    // This destroys the service that s and overlay were given, so neither may be used below; t and
    // shown take their place.
    signed_in();
    auto& t = *services;
    ServicesOverlay shown(t, kFonts);
    struct Case {
        // A pointer to the show method lets one loop cover both screens, each with a different way
        // of closing it.
        void (LocalGameServices::*show)();
        ServicesScreen screen;
        InputEvent closer;
    } cases[] = {
        {&LocalGameServices::show_achievements,
         ServicesScreen::achievements,
         {InputEvent::Type::pointer_up, 0, 10, 10, Key::up}},
        {&LocalGameServices::show_leaderboards,
         ServicesScreen::leaderboards,
         {InputEvent::Type::key_up, 0, 0, 0, Key::back}},
    };
    for (const Case& c : cases) {
        (t.*c.show)();
        EXPECT_EQ(t.screen(), c.screen);
        EXPECT_TRUE(shown.modal());
        // Presses alone must leave the screen open, and so must a key other than back; closing
        // waits for the release.
        shown.input({InputEvent::Type::pointer_down, 0, 10, 10, Key::up});
        shown.input({InputEvent::Type::key_down, 0, 0, 0, Key::space});
        EXPECT_TRUE(shown.modal());
        shown.input(c.closer);
        EXPECT_FALSE(shown.modal());
    }
}

// Collects the drawn strings in drawing order. get_if yields null for other kinds of command, so
// shapes are skipped.
std::vector<std::string> texts_of(const DisplayLayer& layer) {
    std::vector<std::string> out;
    for (const DrawCommand& c : layer.commands)
        if (const auto* t = std::get_if<DrawText>(&c)) out.push_back(t->text);
    return out;
}

// Compares whole strings: "17" is found only if it was drawn as a text of its own.
bool has(const std::vector<std::string>& texts, const std::string& s) {
    return std::find(texts.begin(), texts.end(), s) != texts.end();
}

TEST_F(LocalServicesTest, TheScreensListProgressAndBestEntriesByTheirTitles) {
    auto& s = signed_in();
    s.achievement_increment("games", 2);
    s.achievement_post("rate", 100);
    s.post_score("bird", 17);
    ServicesOverlay overlay(s, kFonts);
    DisplayLayer closed;
    // With no screen open the overlay adds no commands, so the game's picture stays uncovered.
    overlay.draw(closed, 320, 480);
    EXPECT_TRUE(closed.commands.empty());

    s.show_achievements();
    DisplayLayer a;
    overlay.draw(a, 320, 480);
    EXPECT_EQ(a.view, ServicesOverlay::layout_for(320, 480));
    const auto at = texts_of(a);
    // An achievement under way shows its steps, 2 of 3, while a finished one shows the word
    // instead.
    for (const char* t : {"Achievements", "Signed in as ada", "Play 3 games", "2 / 3", "Rate the game", "unlocked"})
        EXPECT_TRUE(has(at, t)) << t;

    // Called while the achievements are still open: the new screen replaces the old without a
    // close between.
    s.show_leaderboards();
    DisplayLayer b;
    overlay.draw(b, 320, 480);
    const auto bt = texts_of(b);
    // "Plane" got no score, so its board is listed with a line saying so and is not left out.
    for (const char* t : {"Leaderboards", "Bird", "ada", "17", "Plane", "No scores yet"}) EXPECT_TRUE(has(bt, t)) << t;
}

std::vector<std::string> fonts_of(const DisplayLayer& layer) {
    std::vector<std::string> out;
    for (const DrawCommand& c : layer.commands)
        if (const auto* t = std::get_if<DrawText>(&c)) out.push_back(t->font);
    return out;
}

TEST_F(LocalServicesTest, TheScreensWriteTheHeadingAndTheRestInTheFontsTheyAreGiven) {
    auto& s = signed_in();
    ServicesOverlay overlay(s, kFonts);
    for (void (LocalGameServices::*show)() :
         {&LocalGameServices::show_achievements, &LocalGameServices::show_leaderboards}) {
        (s.*show)();
        DisplayLayer layer;
        overlay.draw(layer, 480, 800);
        const auto fonts = fonts_of(layer);
        ASSERT_GT(fonts.size(), 2u);
        // One text uses the heading face and all the others the text face. The cast matches the
        // signed result of std::count.
        EXPECT_EQ(std::count(fonts.begin(), fonts.end(), kFonts.heading), 1);
        EXPECT_EQ(std::count(fonts.begin(), fonts.end(), kFonts.text), static_cast<long>(fonts.size()) - 1);
    }
}

// The view is the display scaled by the larger of 480/width and 800/height, so neither side falls
// below 480 x 800. For 320 x 480 the factors are 1.5 and 1.667; the larger gives 533 x 800. For
// 540 x 960 they are 0.889 and 0.833, giving 480 x 853.
TEST(ServicesOverlayLayout, KeepsTheDisplaysShapeAndAtLeastTheReferenceSize) {
    struct Case {
        int dw, dh;
        RectI view;
    } cases[] = {{480, 800, {0, 0, 480, 800}},
                 {320, 480, {0, 0, 533, 800}},
                 {960, 540, {0, 0, 1422, 800}},
                 {540, 960, {0, 0, 480, 853}}};
    for (const Case& c : cases) EXPECT_EQ(ServicesOverlay::layout_for(c.dw, c.dh), c.view) << c.dw << "x" << c.dh;
}

// ---------------------------------------------------------------- in the world

struct Tapper final : Entity {
    GYRELLE_KIND("tapper")
    int presses = 0, releases = 0, backs = 0;
    // Stays true once a step has seen the pause, so a check for false covers every step so far.
    bool paused_seen = false;
    void on_global_pressed() override { ++presses; }
    void on_global_released() override { ++releases; }
    void on_key_release(Key k) override { backs += k == Key::back ? 1 : 0; }
    void on_step() override { paused_seen = paused_seen || world().input().system_paused(); }
};

TEST_F(LocalServicesTest, AnOpenScreenTakesTheGamesInputAndReportsThePause) {
    auto& s = signed_in();
    // Declared before the world it is added to, and so destroyed after it.
    ServicesOverlay overlay(s, kFonts);
    World w(WorldConfig{});
    w.set_services(&s);
    w.add_overlay(overlay);
    Tapper& t = w.create<Tapper>(0, 0);
    // Press and release are queued for the same frame, so one tick handles a whole tap.
    auto tap = [&] {
        w.input().queue({InputEvent::Type::pointer_down, 0, 5, 5, Key::up});
        w.input().queue({InputEvent::Type::pointer_up, 0, 5, 5, Key::up});
        w.tick();
    };
    w.tick();
    s.show_leaderboards();
    w.tick();  // the screen comes up at the end of this frame
    // The entity's step in that frame still ran unpaused; the pause reaches it in the next one.
    EXPECT_FALSE(t.paused_seen);
    ASSERT_EQ(w.draw_list().layers.size(), 1u);
    w.set_draw_enabled(false);  // a skipped frame still shows the screen
    w.tick();
    EXPECT_TRUE(t.paused_seen);
    EXPECT_FALSE(w.draw_list().drawn);
    EXPECT_EQ(w.draw_list().layers.size(), 1u);
    w.set_draw_enabled(true);

    tap();  // closes the screen; the game sees none of it
    EXPECT_EQ(s.screen(), ServicesScreen::none);
    // Neither counter can go below zero, so a sum of 0 means that both are 0.
    EXPECT_EQ(t.presses + t.releases, 0);
    w.tick();
    EXPECT_TRUE(w.draw_list().layers.empty());
    tap();
    EXPECT_EQ(t.presses, 1);
    EXPECT_EQ(t.releases, 1);

    s.show_achievements();
    w.tick();
    // The release is what closes the screen, and it is also what Tapper counts, so backs would
    // show a leak to the game.
    w.input().queue({InputEvent::Type::key_down, 0, 0, 0, Key::back});
    w.input().queue({InputEvent::Type::key_up, 0, 0, 0, Key::back});
    w.tick();
    EXPECT_EQ(s.screen(), ServicesScreen::none);
    EXPECT_EQ(t.backs, 0);
}

TEST_F(LocalServicesTest, AFingerHeldWhenAScreenOpensIsStillLetGo) {
    auto& s = signed_in();
    ServicesOverlay overlay(s, kFonts);
    World w(WorldConfig{});
    w.add_overlay(overlay);
    Tapper& t = w.create<Tapper>(0, 0);
    // The game sees this press before any screen exists. Were the later release swallowed, the
    // pointer would stay held for the game.
    w.input().queue({InputEvent::Type::pointer_down, 0, 5, 5, Key::up});
    w.tick();
    s.show_achievements();
    w.tick();
    w.input().queue({InputEvent::Type::pointer_up, 0, 5, 5, Key::up});
    w.tick();
    EXPECT_EQ(t.releases, 1);
    EXPECT_FALSE(w.input().pointer().held);
    EXPECT_EQ(s.screen(), ServicesScreen::achievements);  // letting go is no tap on the screen
}

// ---------------------------------------------------------------- the stand-in banner

TEST(LocalAds, RecordsTheCallsAndShowsALabelledStripUnlessParkedOffTheDisplay) {
    LocalAds ads(480, 800);
    BannerStrip strip(ads, kBannerFont);
    ads.move_banner(5, 5);  // no banner yet: recorded, nothing moves
    EXPECT_EQ(ads.banner_width(), 0);
    ads.start("pub-1");
    ads.add_banner("unit-1", 1, 0, 0);
    EXPECT_EQ(ads.banner_width(), 480);  // 320 x 50 at the display's density
    EXPECT_EQ(ads.banner_height(), 75);
    // The banner is 480 x 75. At y 725 its lower edge meets the display's at 800 and it still
    // shows. At x -480, y -75 or y 800 it lies wholly outside. At (-1, -1) it is hidden although
    // most of it would overlap the display.
    struct Case {
        double x, y;
        bool shown;
    } cases[] = {{0, 0, true}, {0, 725, true}, {-1, -1, false}, {-480, 10, false}, {0, -75, false}, {10, 800, false}};
    for (const Case& c : cases) {
        ads.move_banner(c.x, c.y);
        EXPECT_EQ(ads.shown(ads.banners().back()), c.shown) << c.x << "," << c.y;
        DisplayLayer layer;
        strip.draw(layer, 480, 800);
        EXPECT_EQ(has(texts_of(layer), "Advertisement"), c.shown);
        // A hidden strip may leave the layer empty, and front() on an empty vector is undefined.
        if (!c.shown) continue;
        EXPECT_EQ(fonts_of(layer), std::vector<std::string>{kBannerFont});
        // The strip's background has to be the first command, or std::get throws.
        const auto& frame = std::get<FillRect>(layer.commands.front());
        EXPECT_EQ(frame.x1, c.x);
        EXPECT_EQ(frame.y2, c.y + 75);
    }
    EXPECT_EQ(ads.calls().front(), "move_banner 5 5");
    EXPECT_EQ(ads.calls()[1], "start pub-1");
    EXPECT_EQ(ads.calls()[2], "add_banner unit-1 1 0 0");
}

TEST(LocalAds, AnEndlessSessionKeepsOnlyItsLatestCalls) {
    LocalAds ads(480, 800);
    ads.start("pub-1");
    // Together with start this makes 5001 calls. The last is number 4999, so the oldest one kept
    // is number 5000 - kKept.
    for (int i = 0; i < 5000; ++i) ads.move_banner(i, 0);
    ASSERT_EQ(ads.calls().size(), CallLog::kKept);
    EXPECT_EQ(ads.calls().front(), "move_banner " + std::to_string(5000 - CallLog::kKept) + " 0");
    EXPECT_EQ(ads.calls().back(), "move_banner 4999 0");
}

TEST(LocalAds, ABannerIsNeverShownBeforeTheServiceStarts) {
    LocalAds ads(320, 480);
    ads.add_banner("unit-1", 1, 0, 0);
    EXPECT_EQ(ads.banner_width(), 320);
    EXPECT_EQ(ads.banner_height(), 50);
    // The banner lies at 0, 0 in full view, so only the missing start keeps it hidden.
    EXPECT_FALSE(ads.shown(ads.banners().back()));
}

}  // namespace
}  // namespace runtime
