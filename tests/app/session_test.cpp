// The desktop, the page and the server's re-run each build their session
// through the one builder. Played online from the same start and the same
// input, the three must set up the same things in the same order and play
// the same game, or the server's verdicts would drift from the players'.

#include "app/session.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "app/online_replayed.h"
#include "binary_runner.h"
#include "core/global_state.h"
#include "harness/autoplay.h"
#include "harness/state_dump.h"
#include "replay/service_posts.h"
#include "replay/state_hash.h"
#include "runtime/assets.h"
#include "runtime/phone/system_user.h"

namespace gyrelle::testing {
namespace {

struct Played {
    std::vector<std::string> overlays;  // their types, bottom first
    bool posts_through_session = false;
    bool signed_in = false;
    std::vector<std::string> scores;
    std::string hash;
};

runtime::WorldConfig start(const runtime::AssetManifest& assets, const ScratchDir& dir) {
    runtime::WorldConfig c;
    c.assets = &assets;
    c.data_dir = static_cast<const std::filesystem::path&>(dir);
    c.seed = 11;
    c.now = 1.79e12;
    c.display_w = 480;
    c.display_h = 800;
    c.log = [](const std::string&) {};
    return c;
}

// Builds the session, lets the autoplayer play long enough for runs to
// end and post their scores, and notes what was set up and how it ended.
Played play(app::SessionPlan plan) {
    app::Session session(std::move(plan));
    Played p;
    for (const runtime::Overlay* o : session.world().overlays()) p.overlays.emplace_back(typeid(*o).name());
    p.posts_through_session = &session.world().services() == &session.posted();
    app::Autoplayer autoplayer(session.world(), 5);
    session.driver().set_autoplayer(&autoplayer);
    for (int frame = 0; frame < 4000; frame++) session.driver().tick();
    p.signed_in = session.world().services().signed_in();
    for (const app::ScorePost& s : session.posted().scores())
        p.scores.push_back(s.board + "=" + std::to_string(s.score));
    runtime::World& w = session.world();
    p.hash = app::state_hash(app::dump_state(w, [&w] { return gyrelle::dump_global(gyrelle::global(w)); }));
    return p;
}

TEST(SessionBuilder, EveryFrontEndSetsUpAndPlaysTheSameOnlineSession) {
    const runtime::AssetManifest assets = runtime::AssetManifest::load(GYRELLE_ASSETS_DIR);
    const std::string player = runtime::system_user_name();
    ScratchDir d1("gyrelle-session", "desktop"), d2("gyrelle-session", "page"), d3("gyrelle-session", "rerun");
    app::ReplayedOnlineServices tables;
    const Played desktop = play(app::SessionPlan::desktop(start(assets, d1), true, &tables, true));
    const Played page = play(app::SessionPlan::page(start(assets, d2), true, &tables, player));
    const Played rerun = play(app::SessionPlan::rerun(start(assets, d3), player));

    EXPECT_EQ(desktop.overlays.size(), 3U) << "the banner, the services' screens and the world's boards";
    EXPECT_TRUE(desktop.posts_through_session);
    EXPECT_TRUE(desktop.signed_in);
    EXPECT_FALSE(desktop.scores.empty()) << "the autoplayer's runs posted nothing";
    for (const Played* other : {&page, &rerun}) {
        EXPECT_EQ(other->overlays, desktop.overlays);
        EXPECT_EQ(other->posts_through_session, desktop.posts_through_session);
        EXPECT_EQ(other->signed_in, desktop.signed_in);
        EXPECT_EQ(other->scores, desktop.scores);
        EXPECT_EQ(other->hash, desktop.hash);
    }
}

TEST(SessionBuilder, OfflineTheGameKeepsItsLocalServicesOnEveryClient) {
    const runtime::AssetManifest assets = runtime::AssetManifest::load(GYRELLE_ASSETS_DIR);
    ScratchDir d1("gyrelle-session", "desktop"), d2("gyrelle-session", "page");
    const Played desktop = play(app::SessionPlan::desktop(start(assets, d1), false, nullptr, false));
    const Played page = play(app::SessionPlan::page(start(assets, d2), false, nullptr, runtime::system_user_name()));
    EXPECT_EQ(desktop.overlays.size(), 2U) << "the banner and the services' screens, no world boards";
    EXPECT_FALSE(desktop.posts_through_session);
    EXPECT_EQ(page.overlays, desktop.overlays);
    EXPECT_EQ(page.posts_through_session, desktop.posts_through_session);
    EXPECT_EQ(page.hash, desktop.hash);
}

}  // namespace
}  // namespace gyrelle::testing
