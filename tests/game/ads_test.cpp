/*
 * Runs the app against a banner service that records its calls, and checks when a banner is
 * started, added, placed and hidden. A test starts the app with start_with_ads, changes scene and
 * ticks, then reads either the recorded call strings or the banner's last position. The position
 * (-1, -1) stands for a hidden banner. Whether the game scene shows it depends on the shared
 * global Ads, which the controller sets to 1 at start-up and the no-ads button sets to 0.
 */
#include "services/ads.h"

#include <nlohmann/json.hpp>

#include "core/release_config.h"
#include "game_fixture.h"
#include "runtime/phone/local_ads.h"
#include "ui/buttons.h"

namespace gyrelle::testing {
namespace {

using runtime::Os;

class AdsTest : public GameTest {
protected:
    // The app with the stand-in banner service, which records every call.
    runtime::World& start_with_ads(Os os, int dw = 480, int dh = 800) {
        // The service has to be installed before w.start(), because the start-up calls that the
        // tests compare are made during that start.
        auto& w = start(os, dw, dh);
        ads = std::make_unique<runtime::LocalAds>(dw, dh);
        w.set_ads(ads.get());
        w.start();
        return w;
    }
    // Needs a banner to have been added, so it suits the Android tests; on the desktop the list
    // stays empty.
    [[nodiscard]] const runtime::Banner& banner() const { return ads->banners().at(0); }
    [[nodiscard]] std::string last_call() const { return ads->calls().back(); }

    std::unique_ptr<runtime::LocalAds> ads;
};

TEST_F(AdsTest, OnAndroidStartUpStartsTheServiceAddsOneBannerAndHidesIt) {
    auto& w = start_with_ads(Os::android);
    const ReleaseConfig& c = release_config();
    EXPECT_EQ(w.count<AdsCtrl>(), 1);
    EXPECT_EQ(global().Ads, 1);
    EXPECT_EQ(global().banner_id, c.banner_unit_id);
    // The start step's placement runs after the create handler: the new banner goes to (-1, -1).
    EXPECT_EQ(ads->calls(),
              (std::vector<std::string>{"start " + c.ad_publisher_id, "add_banner " + c.banner_unit_id + " 1 0 0",
                                        "move_banner -1 -1"}));
    EXPECT_EQ(ads->publisher(), c.ad_publisher_id);
}

TEST_F(AdsTest, ElsewhereNothingStartsYetThePlacementStillAsks) {
    // The controller exists here too, and its move request is recorded although there is no banner
    // to move.
    auto& w = start_with_ads(Os::desktop);
    EXPECT_EQ(w.count<AdsCtrl>(), 1);
    EXPECT_EQ(global().Ads, 1);
    EXPECT_FALSE(ads->started());
    EXPECT_TRUE(ads->banners().empty());
    EXPECT_EQ(ads->calls(), std::vector<std::string>{"move_banner -1 -1"});
}

TEST_F(AdsTest, OneControllerLivesThroughEveryScene) {
    auto& w = start_with_ads(Os::android);
    drop_curtain();
    for (int scene : {kRoMenu, kRoGame, kRoCredits, kRoMenu}) {
        w.goto_scene(scene);
        w.tick();
        EXPECT_EQ(w.count<AdsCtrl>(), 1) << scene;
    }
    // Started once, one banner, never added again.
    EXPECT_EQ(std::count_if(ads->calls().begin(), ads->calls().end(),
                            [](const std::string& s) { return s.rfind("start", 0) == 0; }),
              1);
    EXPECT_EQ(ads->banners().size(), 1u);
}

TEST_F(AdsTest, ThePlacementRule) {
    // A shown banner is centred across the display and ends at its bottom edge. For 960 x 540 the
    // 540 x 84 banner gives x = (960 - 540) / 2 = 210 and y = 540 - 84 = 456.
    struct Case {
        int dw, dh;
        int scene;
        double ads_wanted;
        double x, y;
    } cases[] = {
        {480, 800, kRoGame, 1, 0, 725},    // a 480 x 75 banner, centred on the bottom edge
        {320, 480, kRoGame, 1, 0, 430},    // 320 x 50, in display pixels whatever the fitting
        {800, 960, kRoGame, 1, 0, 835},    // 800 x 125 at that density
        {960, 540, kRoGame, 1, 210, 456},  // 540 x 84 in landscape
        {480, 800, kRoGame, 0, -1, -1},    // no ads wanted
        {480, 800, kRoMenu, 1, -1, -1},    // every other scene hides it
        {480, 800, kRoCredits, 1, -1, -1},
    };
    for (const Case& c : cases) {
        auto& w = start_with_ads(Os::android, c.dw, c.dh);
        drop_curtain();
        w.goto_scene(c.scene);
        w.tick();
        // Set after the scene is entered, so place_banner is called by hand to apply the rule to
        // this value.
        global().Ads = c.ads_wanted;
        place_banner(w);
        EXPECT_EQ(banner().x, c.x) << c.dw << "x" << c.dh << " scene " << c.scene;
        EXPECT_EQ(banner().y, c.y) << c.dw << "x" << c.dh << " scene " << c.scene;
    }
}

TEST_F(AdsTest, TheNoAdsButtonKeepsTheBannerOffTheGame) {
    auto& w = start_with_ads(Os::android);
    drop_curtain();
    w.goto_scene(kRoMenu);
    w.tick();
    // Clears the menu's own entities so that the press at (240, 400) meets just the button created
    // below.
    w.each<runtime::Entity>([](runtime::Entity& e) {
        if (!e.persistent) e.instance_destroy();
    });
    auto& b = w.create<NoadsButton>(240, 400);
    b.xtarget = 240;
    b.ytarget = 400;
    press(240, 400);
    run(1);
    release(240, 400);
    run(1);
    EXPECT_EQ(global().Ads, 0);
    w.goto_scene(kRoGame);
    w.tick();
    place_banner(w);
    EXPECT_EQ(banner().x, -1);
    EXPECT_EQ(banner().y, -1);
    EXPECT_EQ(ads->banners().size(), 1u);  // hidden, never removed
}

TEST_F(AdsTest, BackInTheMenuTheBannerIsHiddenAgain) {
    auto& w = start_with_ads(Os::android);
    drop_curtain();
    w.goto_scene(kRoGame);
    w.tick();
    place_banner(w);
    EXPECT_EQ(banner().y, 725);
    w.goto_scene(kRoMenu);
    w.tick();
    // The test makes no place_banner call after this scene change, so the hiding must come from
    // entering the menu itself.
    EXPECT_EQ(last_call(), "move_banner -1 -1");
    EXPECT_EQ(banner().x, -1);
}

TEST_F(AdsTest, TheControllerShowsNoFieldsOfItsOwn) {
    auto& w = start_with_ads(Os::android);
    nlohmann::json fields = nlohmann::json::object();
    w.first<AdsCtrl>()->dump_fields(fields);
    EXPECT_TRUE(fields.empty());  // Ads and banner_id are global state, dumped there
    EXPECT_EQ(std::string(w.first<AdsCtrl>()->kind()), "ads");
}

}  // namespace
}  // namespace gyrelle::testing
