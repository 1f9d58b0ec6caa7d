#include "app/run.h"

#include <iostream>

#include "app/data_folder.h"
#include "app/headless_run.h"
#include "app/online_saves_ahead.h"
#include "app/options.h"
#include "app/platform_config.h"
#include "app/run_session.h"
#include "app/session.h"
#include "core/global_state.h"
#include "core/release_config.h"
#include "core/way_out.h"
#include "replay/game_rules.h"
#include "replay/input_script.h"
#include "replay/service_posts.h"
#include "runtime/log_line.h"
#include "runtime/world.h"

#ifndef GYRELLE_VERSION
#define GYRELLE_VERSION "dev"
#endif

namespace app {
namespace {

std::filesystem::path locate_assets(const Options& o, const std::string& argv0) {
    if (!o.assets.empty()) return o.assets;
    if (auto found = runtime::find_assets_dir(argv0); !found.empty()) return found;
#ifdef GYRELLE_SOURCE_ASSETS
    return GYRELLE_SOURCE_ASSETS;
#else
    return "assets";
#endif
}

// The session's replay goes into the outbox with what it posted; the run
// waits a bounded time for the uploads before it ends.
int finish_online(OnlineServices* online, const PostedServices& posted, int code) {
    if (!online) return code;
    online->session_ended(posted.scores());
    online->finish_uploads(std::chrono::seconds(10));
    return code;
}

int run_game(const std::string& argv0, const std::vector<std::string>& args, const Frontends& frontends) {
    const ParseResult parsed = parse_options(args);
    if (!parsed.error.empty()) {
        runtime::log_line(parsed.error);
        return 2;
    }
    const Options& o = parsed.options;
    if (o.help) {
        std::cout << usage_text();
        return 0;
    }
    if (o.version) {
        std::cout << "gyrelle " << GYRELLE_VERSION << "\n";
        return 0;
    }

    if (!o.headless && !frontends.run_window) {
        runtime::log_line("this build has no window; run it with --headless");
        return 2;
    }
    if (!o.headless && frontends.why_no_window) {
        if (const std::string why = frontends.why_no_window(); !why.empty()) {
            runtime::log_line(why);
            return 1;
        }
    }

    // The saves' folder is named, checked and made before anything else,
    // and nothing the run writes besides the saves may land in it.
    Options given = o;
    if (given.data_dir.empty() && given.replay.empty()) {
        std::string problem;
        given.data_dir = default_data_dir(problem);
        if (given.data_dir.empty()) {
            runtime::log_line(problem);
            return 1;
        }
    }
    if (!given.data_dir.empty()) {
        if (const std::string problem = output_in_data_folder(o, given.data_dir); !problem.empty()) {
            runtime::log_line(problem);
            return 2;
        }
        if (given.replay.empty())
            if (const std::string problem = make_data_folder(given.data_dir); !problem.empty()) {
                runtime::log_line(problem);
                return 1;
            }
    }

    runtime::AssetManifest manifest;
    try {
        manifest = runtime::AssetManifest::load(locate_assets(o, argv0));
    } catch (const std::exception& e) {
        runtime::log_line(std::string(e.what()) + " (point --assets at the game's assets folder)");
        return 1;
    }

    gyrelle::release_config() = gyrelle::load_release_config(manifest.dir() / "config.json");

    // With online services every session is recorded, to go up once played.
    RunSession session;
    std::unique_ptr<OnlineServices> online;
    const std::string services_url = o.services_url.empty() ? gyrelle::release_config().services_url : o.services_url;
    if (!services_url.empty() && o.replay.empty() && frontends.connect_online) {
        // Alone on the folder before the last session's leftovers are sealed there.
        if (const int code = session.lock_data_folder(given.data_dir); code != 0) return code;
        online = frontends.connect_online(services_url, given.data_dir);
        if (online) {
            online->before_session();
            // Without a ticket the server cannot judge the session: it is played, not recorded.
            if (given.record.empty()) {
                if (std::optional<online::SessionStart> start = online->session_start()) {
                    given.record = online->session_file();
                    session.set_online_start(std::move(start));
                } else {
                    runtime::log_line(
                        "no session ticket in hand (the online services have not been reached yet): this "
                        "session plays, but its scores cannot go up");
                }
            }
        }
    } else if (!o.services_url.empty() && !frontends.connect_online) {
        runtime::log_line("this build has no online client: the game keeps its local game services");
    }

    // A replay or a recording settles the seed, clock, platform and saves here.
    session.set_rules(game_version(), rules_digest(manifest.dir()));
    if (const int code = session.prepare(given); code != 0) return code;
    const Options& run = session.options();

    runtime::WorldConfig config;
    config.assets = &manifest;
    apply_platform(run, config);
    config.data_dir = run.data_dir;
    config.seed = run.seed;
    config.now = run.now;
    config.log = runtime::log_line;
    // A session played online replays as the server re-runs it: signed in,
    // the world's boards over it taking the same taps, but no tables behind.
    SessionPlan plan = SessionPlan::desktop(std::move(config), online || session.replays_online_session(), online.get(),
                                            session.holds_lock());
    plan.player = session.player();  // a replay's player; empty: the system user
    Session played(std::move(plan));
    runtime::World& world = played.world();
    PostedServices& posted = played.posted();  // what the session posts, for its upload
    FrameDriver& driver = played.driver();
    if (const int code = session.attach(driver); code != 0) return code;
    const bool outbox_session = online && session.recording() && given.record == online->session_file();
    long last_part = 0;
    if (outbox_session) {
        note_saves_ahead(world, *online, posted, *session.recording());
        driver.after_tick = [&] {
            if (world.frame() - last_part < kPartFrames) return;
            last_part = world.frame();
            // A part says the folder holds what the saves before it left:
            // it is asked for once they are on the disk.
            world.storage().after_writes([&online = *online, frame = world.frame(), scores = posted.scores()] {
                online.scores_posted(frame, scores);
            });
        };
    }

    if (o.headless) {
        RendererFactory factory = [&](int w, int h) -> std::unique_ptr<OffscreenRenderer> {
            if (!frontends.make_renderer) {
                runtime::log_line("this build draws no pictures; --screenshot needs the desktop build");
                return nullptr;
            }
            return frontends.make_renderer(manifest, w, h);
        };
        const int code = run_headless(
            driver, run, [&world] { return gyrelle::dump_global(gyrelle::global(world)); }, factory);
        if (session.saves_on_exit() && world.frame() > 0) save_on_the_way_out(world);
        world.storage().wait_for_writes();  // every save noted before the session is sealed
        return finish_online(online.get(), posted, session.finish(world.frame(), code));
    }

    DrivenHost host(driver);
    const int code = frontends.run_window(host, manifest, o, world.display_width(), world.display_height());
    // Before its first frame the game has read none of the player's saves:
    // a window that failed to open must not write its empty state over them.
    if (session.saves_on_exit() && world.frame() > 0) save_on_the_way_out(world);
    world.storage().wait_for_writes();
    return finish_online(online.get(), posted, session.finish(world.frame(), code));
}

}  // namespace

int run(const std::string& argv0, const std::vector<std::string>& args, const Frontends& frontends) {
    // A file the system will not let the game reach in a way nothing above
    // foresaw ends the run with its reason, not with a crash.
    try {
        return run_game(argv0, args, frontends);
    } catch (const std::filesystem::filesystem_error& e) {
        runtime::log_line(std::string("a file or folder could not be reached: ") + e.what());
        return 1;
    }
}

}  // namespace app
