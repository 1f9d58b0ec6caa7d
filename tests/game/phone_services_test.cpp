// The game against its own local game services, as the app runs it.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/boot.h"
#include "core/identifiers.h"
#include "core/service_catalogue.h"
#include "game_fixture.h"
#include "runtime/phone/local_services.h"
#include "runtime/phone/services_overlay.h"
#include "ui/buttons.h"

namespace gyrelle::testing {
namespace {

using runtime::Os;

// Runs the game on LocalGameServices, with their screen drawn as an overlay, in place of the
// recording services. Sign-in takes 30 frames here, so the tests run fewer or more frames to look
// at the state before or after it.
class PhoneServicesTest : public GameTest {
protected:
    // The services and the overlay are attached before the world's own start, so that a sign-in
    // made during start-up already reaches them. A later call on the same data directory finds
    // what the earlier one kept in kServicesFile.
    runtime::World& start_with_services(Os os) {
        auto& w = start(os);
        storage = std::make_unique<runtime::Storage>(data_dir(), [](const std::string&) {});
        const ServiceCatalogue catalogue = service_catalogue(release_config());
        runtime::LocalServicesOptions o;
        o.kept_file = kServicesFile;
        o.player_name = "ada";
        o.achievements = catalogue.achievements;
        o.leaderboards = catalogue.leaderboards;
        services = std::make_unique<runtime::LocalGameServices>(*storage, o);
        overlay =
            std::make_unique<runtime::ServicesOverlay>(*services, runtime::OverlayFonts{"fnt_stats", "fnt_tutorial"});
        w.set_services(services.get());
        w.add_overlay(*overlay);
        w.start();
        return w;
    }
    // A bare menu holding one button of kind T at (240, 400).
    template <class T>
    void only_button() {
        auto& w = world();
        drop_curtain();
        w.goto_scene(kRoMenu);
        w.tick();
        // Persistent entities survive because they carry on from scene to scene; the rest of the
        // menu goes, so that a tap can only meet the button under test.
        w.each<runtime::Entity>([](runtime::Entity& e) {
            if (!e.persistent) e.instance_destroy();
        });
        T& b = w.create<T>(240, 400);
        // The target is set to the place of creation, so the button does not slide away from where
        // tap() presses.
        b.xtarget = 240;
        b.ytarget = 400;
    }
    void tap() {
        press(240, 400);
        run(1);
        release(240, 400);
        run(1);
    }
    // An id that is not in the catalogue counts as locked.
    [[nodiscard]] bool unlocked(const std::string& id) const {
        for (const auto& a : services->achievements())
            if (a.item.id == id) return a.unlocked();
        return false;
    }

    // Members are destroyed in reverse order, so the overlay goes before the services it draws,
    // and the services before the storage they write to.
    std::unique_ptr<runtime::Storage> storage;
    std::unique_ptr<runtime::LocalGameServices> services;
    std::unique_ptr<runtime::ServicesOverlay> overlay;
};

TEST_F(PhoneServicesTest, TheSignInResultNamesThePlayerAndOtherResultsChangeNothing) {
    start_with_services(Os::android);
    EXPECT_EQ(services->calls(), std::vector<std::string>{"sign_in"});
    // The result is due on the 30th frame: after 29 the name is still unset, and one more frame
    // brings it.
    run(29);
    EXPECT_FALSE(global().OurName.has_value());
    run(1);
    EXPECT_EQ(global().OurName, "ada");
    EXPECT_EQ(global().OurId, "local-ada");
    EXPECT_TRUE(services->available());
    // The six requests that follow are answered under other ids, which the game passes over.
    EXPECT_EQ(services->results_waiting(), 6u);
    // The marker name would be overwritten if any of the six later answers were taken for a
    // sign-in result.
    global().OurName = "kept";
    run(10);
    EXPECT_EQ(services->results_waiting(), 0u);
    EXPECT_EQ(global().OurName, "kept");
}

TEST_F(PhoneServicesTest, OnTheDesktopNothingSignsInUntilAButtonAsks) {
    start_with_services(Os::desktop);
    // 40 frames are more than a sign-in takes, so an empty call list means that none was begun.
    run(40);
    EXPECT_TRUE(services->calls().empty());
    only_button<ShowleaderboardButton>();
    tap();  // starts the sign-in, and the boards open on it
    EXPECT_TRUE(services->signing_in());
    EXPECT_EQ(services->screen(), runtime::ServicesScreen::leaderboards);
    run(1);
    EXPECT_TRUE(world().input().system_paused());  // as on a phone, the screen pauses the app
    // The sign-in finishes even though the open screen has the app paused.
    run(30);
    EXPECT_EQ(global().OurName, "ada");
    tap();
    EXPECT_EQ(services->screen(), runtime::ServicesScreen::none);
    tap();
    EXPECT_EQ(services->screen(), runtime::ServicesScreen::leaderboards) << "signed in, it opens at once";
}

// The texts the services' screen shows now.
std::vector<std::string> shown_texts(const runtime::ServicesOverlay& overlay) {
    // Draws into a layer of its own, so the texts come from the overlay alone and not from the
    // game behind it.
    runtime::DisplayLayer layer;
    overlay.draw(layer, 480, 800);
    std::vector<std::string> out;
    for (const runtime::DrawCommand& c : layer.commands)
        if (const auto* t = std::get_if<runtime::DrawText>(&c)) out.push_back(t->text);
    return out;
}

// What the screen lists under a board's title, up to the next one.
std::vector<std::string> under(const std::vector<std::string>& texts, const std::string& title) {
    // A title that is not shown gives an empty list, the same as a title with nothing beneath it.
    auto it = std::find(texts.begin(), texts.end(), title);
    if (it == texts.end()) return {};
    std::vector<std::string> out;
    const std::vector<std::string> ends = {"Bird", "Plane", "Zigzag", "Hall of fame", "Tap or press Back to close"};
    for (++it; it != texts.end() && std::find(ends.begin(), ends.end(), *it) == ends.end(); ++it) out.push_back(*it);
    return out;
}

TEST_F(PhoneServicesTest, SigningInPostsTheBestsEarnedSignedOutAndTheBoardSaysItIsSigningInMeanwhile) {
    std::filesystem::create_directories(data_dir());
    // The bests are on disk before the start, as if earned in an earlier run while signed out.
    std::ofstream(data_dir() / kProgressFile) << R"({"highscore_plane": 6, "highscore_bird": 0})";
    start_with_services(Os::desktop);
    run(40);
    ASSERT_EQ(global().highscore[kModePlane], 6);
    only_button<ShowleaderboardButton>();
    tap();
    std::vector<std::string> texts = shown_texts(*overlay);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Signing in..."), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "No scores yet"), texts.end()) << "no boards before the sign-in";
    run(30);
    ASSERT_TRUE(services->available());
    texts = shown_texts(*overlay);
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Signing in..."), texts.end());
    // A row is drawn as three texts: rank, name and score.
    EXPECT_EQ(under(texts, "Plane"), (std::vector<std::string>{"1.", "ada", "6"}));
    EXPECT_EQ(under(texts, "Bird"), std::vector<std::string>{"No scores yet"}) << "a best of 0 is no score";

    // Signed in from now on, the next start posts nothing again: the board keeps one 6.
    start_with_services(Os::desktop);
    // No button is tapped this time: the desktop signs in by itself once an earlier sign-in has
    // been kept.
    run(40);
    ASSERT_TRUE(services->available());
    services->show_leaderboards();
    EXPECT_EQ(under(shown_texts(*overlay), "Plane"), (std::vector<std::string>{"1.", "ada", "6"}));
}

TEST_F(PhoneServicesTest, PostsReachTheServiceOnlyWhileItIsAvailable) {
    start_with_services(Os::desktop);
    const std::string rate = release_config().service_id("ACH_RATE");
    only_button<RateButton>();
    tap();
    EXPECT_FALSE(unlocked(rate));
    // The post is not even passed to the services while they are unavailable, so there is nothing
    // for them to refuse or hold back.
    EXPECT_EQ(std::count(services->calls().begin(), services->calls().end(), "achievement_post " + rate + " 100"), 0);
    services->sign_in();
    run(30);
    // The same button is tapped again, so the earlier tap without services has not used it up.
    tap();
    EXPECT_TRUE(unlocked(rate));
}

}  // namespace
}  // namespace gyrelle::testing
