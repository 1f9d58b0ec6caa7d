#include "core/boot.h"

#include "core/global_state.h"
#include "core/identifiers.h"
#include "core/progress.h"
#include "core/release_config.h"
#include "core/screen_fit.h"
#include "runtime/ini_file.h"
#include "runtime/world.h"

namespace gyrelle {

void Boot::on_create() {
    auto& w = world();
    GlobalState& g = global(w);
    g = GlobalState{};
    const bool android = w.os() == runtime::Os::android;

    g.jumps = 0;
    g.twoplayers = 0;
    g.games_played.fill(0);
    g.highscore.fill(0);
    g.coins = 0;

    g.max_radius = w.scene_width() / 2 - 12;
    g.min_radius = 64;
    g.orbitx = w.scene_width() / 2;
    g.orbity = w.scene_height() / 2;

    g.mode = kModePlane;
    g.Audio = 1;
    g.Music = 1;

    {
        runtime::IniFile settings(w.storage(), kSettingsFile, "settings");
        g.Audio = settings.read_real("settings", "audio", 1);
        g.Music = settings.read_real("settings", "music", 1);
        settings.close();
    }

    if (android) {
        g.max_h = w.display_height();
        g.max_w = w.display_width();
    } else {
        g.max_h = w.scene_height();
        g.max_w = w.scene_width();
    }

    g.color.fill(runtime::kBlack);
    g.color[kModeBird] = {60, 95, 200};
    g.color[kModePlane] = {90, 144, 0};
    g.color[kModeZigzag] = {210, 113, 210};
    g.color_ground = g.color[kModePlane];
    g.color_back = runtime::kWhite;

    if (android) {
        scale_window(w);
        if (w.display_width() < 480) w.create<Frameskip>(0, 0);
        // A phone turned later is fitted again when the next scene starts.
        w.before_scene_start = refit_if_turned;
    }

    load_progress(g, w.storage());
    // Sent to the background, a phone's game may be closed without a word:
    // the gems of a run not over yet are kept there and then.
    w.on_background = [](runtime::World& world) { save_on_the_way_out(global(world), world.storage()); };

    if (android && !w.services().signed_in()) w.services().sign_in();

    w.create<AsyncCtrl>(x, y);
}

void TweenInit::on_create() {
    world().tweens().init();
}

void AsyncCtrl::on_create() {
    bests_unposted_ = !world().services().signed_in();
}

void AsyncCtrl::on_async_services(const runtime::ServicesResult& result) {
    if (result.number("id") != kSignedInPlayerResult) return;
    GlobalState& g = global(world());
    g.OurName = result.text("name");
    g.OurId = result.text("playerid");
    auto& services = world().services();
    // Runs that ended signed out posted nothing: the sign-in brings each
    // mode's best to its board, before anything asks for the boards. A
    // returning player's report is no sign-in; their runs were posted.
    if (bests_unposted_ && services.available()) {
        for (std::size_t mode = 0; mode < ids::kModeLeaderboards.size(); ++mode)
            if (g.highscore[mode] > 0)
                services.post_score(release_config().service_id(ids::kModeLeaderboards[mode]),
                                    g.highscore[mode].value());
        bests_unposted_ = false;
    }
    if (world().os() == runtime::Os::android) {
        for (const char* board : {ids::LB_EXTRA, ids::LB_BIRD, ids::LB_ZIGZAG})
            services.load_leaderboard(release_config().service_id(board), 1, 100, 0);
    }
    services.load_challenges();
    services.load_friends();
    services.load_progress();
}

}  // namespace gyrelle
