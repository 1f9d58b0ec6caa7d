// The browser's entry point. main() builds the world, as the desktop does,
// and returns; from then on the page drives everything through the
// functions below: a frame per requestAnimationFrame, and its events.
// With online services the world is built once the services have had
// their say on the saves (a few seconds at most), and the session is
// recorded and sent as the desktop's is.

#include <emscripten.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/frame_driver.h"
#include "app/online/web/web_online_client.h"
#include "app/online_saves_ahead.h"
#include "app/options.h"
#include "app/platform_config.h"
#include "app/session.h"
#include "app/world_board_overlay.h"
#include "backends/web/js_audio.h"
#include "backends/web/js_canvas.h"
#include "backends/web/js_page.h"
#include "backends/web/web_loop.h"
#include "core/global_state.h"
#include "core/release_config.h"
#include "core/way_out.h"
#include "harness/state_dump.h"
#include "replay/game_rules.h"
#include "replay/replay.h"
#include "replay/service_posts.h"
#include "runtime/clock.h"
#include "runtime/log_line.h"
#include "runtime/world.h"

namespace {

// Embedded in the module at build time: the manifests and the release config.
constexpr const char* kAssetsDir = "/assets";

using runtime::log_line;

// The online part of a page's game: its session's replay and what it posted.
struct OnlineSession {
    std::unique_ptr<app::online::WebOnlineClient> client;
    app::PostedServices* posted = nullptr;     // the session's, as are
    app::WorldBoardOverlay* boards = nullptr;  // the world's boards
    app::ReplayWriter writer;
    long checkpointed_frame = -1;
    long parted_frame = 0;
    std::size_t checkpointed_scores = 0;
    bool sealed = false;
};

struct WebApp {
    app::Options options;
    runtime::AssetManifest manifest;
    std::unique_ptr<OnlineSession> online;
    std::unique_ptr<app::Session> session;  // built once the online services let it start
    runtime::World& world() { return session->world(); }
    std::unique_ptr<app::DrivenHost> host;
    std::unique_ptr<runtime::web::JsAudio> audio;
    runtime::web::JsCanvas canvas;
    runtime::web::JsPage page;
    std::unique_ptr<runtime::web::WebLoop> loop;
    std::string state;   // the last state handed to the page
    bool ended = false;  // the game ended itself and saved on its way out
    // A display the page settled at before the world was built.
    std::optional<std::pair<int, int>> display_later;
};

WebApp* running = nullptr;
WebApp* starting = nullptr;  // waiting on the online services before its world is built

constexpr long kCheckpointFrames = 60;  // how much of a session a closed tab may lose at most

// A browser has no user name to sign in with; the services' screens show this one.
constexpr const char* kPlayerName = "Player";

std::filesystem::path data_dir_of(const app::Options& o) {
    return o.data_dir.empty() ? std::filesystem::path("/data") : o.data_dir;
}

// The start of a session that can be played again: a fixed seed and clock
// and the saves as they are now, as the desktop's recordings have.
app::ReplayHeader session_header(const app::Options& o, const app::online::SessionStart& start) {
    app::ReplayHeader h;
    h.seed = start.seed;
    h.now = start.now;
    h.ticket = start.ticket;
    h.utc_offset_minutes = start.utc_offset_minutes;
    h.version = app::game_version();
    h.rules = app::rules_digest(kAssetsDir);
    h.android = o.android;
    h.display = o.display.value_or(std::pair<int, int>{480, 800});
    h.files = app::read_saved_files(data_dir_of(o));
    h.player = kPlayerName;
    return h;
}

void checkpoint(OnlineSession& s, const runtime::World& world, bool now) {
    if (s.sealed) return;
    const long frame = world.frame();
    const std::size_t scores = s.posted->scores().size();
    // A run ended, or a long while went by: the session so far goes up now (it checkpoints there too).
    if (scores > s.checkpointed_scores || frame - s.parted_frame >= app::kPartFrames) {
        s.parted_frame = frame;
        s.client->scores_posted(frame, s.posted->scores());
        s.checkpointed_frame = frame;
        s.checkpointed_scores = scores;
        return;
    }
    if (!now && scores == s.checkpointed_scores && frame - s.checkpointed_frame < kCheckpointFrames) return;
    s.client->checkpoint(frame, s.posted->scores());
    s.checkpointed_frame = frame;
    s.checkpointed_scores = scores;
}

// The game ended: the session goes into the outbox whole and up from there.
void seal(OnlineSession& s, const runtime::World& world) {
    if (s.sealed) return;
    std::string error;
    if (!s.writer.finish(world.frame(), /*saved_on_exit=*/true, error)) log_line(error);
    s.client->session_ended(s.posted->scores());
    s.sealed = true;
}

bool build_world(WebApp& a) {
    const app::Options& options = a.options;
    // The session goes up only when it starts from one of the device's tickets.
    std::optional<app::ReplayHeader> header;
    if (a.online) {
        if (const auto start = a.online->client->session_start())
            header = session_header(options, *start);
        else
            log_line("no session ticket in hand: this session plays, but its scores cannot go up");
    }

    runtime::WorldConfig config;
    config.assets = &a.manifest;
    app::apply_platform(options, config);
    config.data_dir = data_dir_of(options);
    config.log = log_line;
    if (header) {
        config.seed = header->seed;
        config.now = header->now;
        config.display_w = header->display.first;
        config.display_h = header->display.second;
    }
    OnlineSession* s = a.online.get();
    a.session = std::make_unique<app::Session>(
        app::SessionPlan::page(std::move(config), s != nullptr, s ? s->client.get() : nullptr, kPlayerName));
    if (s) {
        s->posted = &a.session->posted();
        s->boards = a.session->world_boards();
        std::string error;
        if (!header) {
            s->sealed = true;  // nothing of it goes up
        } else if (s->writer.open(s->client->session_file(), *header, error)) {
            a.session->driver().set_recorder(&s->writer);
            app::note_saves_ahead(a.world(), *s->client, *s->posted, s->writer);
            checkpoint(*s, a.world(), true);
        } else {
            log_line(error + "; this session will not go up to the online services");
            s->sealed = true;
        }
    }
    a.host = std::make_unique<app::DrivenHost>(a.session->driver());
    a.audio = std::make_unique<runtime::web::JsAudio>(a.manifest);
    a.world().audio().set_backend(a.audio.get());
    a.loop = std::make_unique<runtime::web::WebLoop>(*a.host, a.canvas, a.page, a.manifest, a.world().display_width(),
                                                     a.world().display_height());
    if (a.display_later) a.loop->display_changed(a.display_later->first, a.display_later->second);
    return true;
}

// While the online services have their say, then the game starts.
void advance_start(double now_ms) {
    if (!starting) return;
    starting->online->client->poll(now_ms);
    if (!starting->online->client->ready()) return;
    WebApp* a = starting;
    starting = nullptr;
    if (build_world(*a)) running = a;
}

runtime::web::PointerKind kind_of(int is_mouse) {
    return is_mouse ? runtime::web::PointerKind::mouse : runtime::web::PointerKind::touch;
}

}  // namespace

// The page passes the desktop's options: --data-dir, the folder it fills
// from the browser's storage and copies back to it, and, on a phone, --os android and
// --display WxH, the page's size in device pixels.
int main(int argc, char** argv) {
    const app::ParseResult parsed = app::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        runtime::log_line(parsed.error);
        return 2;
    }
    auto a = std::make_unique<WebApp>();
    a->options = parsed.options;
    try {
        a->manifest = runtime::AssetManifest::load(kAssetsDir);
    } catch (const std::exception& e) {
        runtime::log_line(e.what());
        return 1;
    }
    gyrelle::release_config() = gyrelle::load_release_config(a->manifest.dir() / "config.json");

    const std::string services_url =
        a->options.services_url.empty() ? gyrelle::release_config().services_url : a->options.services_url;
    if (!services_url.empty()) {
        app::online::AccountLoad loaded = app::online::load_or_make_account(data_dir_of(a->options));
        if (loaded.account) {
            a->online = std::make_unique<OnlineSession>();
            a->online->client = std::make_unique<app::online::WebOnlineClient>(services_url, data_dir_of(a->options),
                                                                               std::move(*loaded.account));
            a->online->client->before_session();
            starting = a.release();  // lives as long as the page; built by advance_start
            return 0;
        }
        log_line(loaded.problem);
    }
    build_world(*a);
    running = a.release();  // lives as long as the page
    return 0;
}

extern "C" {

EMSCRIPTEN_KEEPALIVE int gyrelle_frame(double now_ms, int canvas_w, int canvas_h) {
    if (!running) {
        advance_start(now_ms);
        return starting || running ? 1 : 0;
    }
    const bool going = running->loop->frame(now_ms, canvas_w, canvas_h);
    if (!going && !running->ended) {
        running->ended = true;
        app::save_on_the_way_out(running->world());
    }
    if (OnlineSession* s = running->online.get()) {
        s->client->poll(now_ms);
        if (going)
            checkpoint(*s, running->world(), false);
        else
            seal(*s, running->world());
    }
    return going ? 1 : 0;
}

// From js/online.js a few times a second, frames or not: the online
// services' answers come in and the waiting sessions go up.
EMSCRIPTEN_KEEPALIVE void gyrelle_online_poll(double now_ms) {
    if (starting) return advance_start(now_ms);
    if (running && running->online) running->online->client->poll(now_ms);
}

// phase: 0 down, 1 move, 2 up or cancel. Coordinates in canvas pixels.
EMSCRIPTEN_KEEPALIVE void gyrelle_pointer(int phase, int pointer_id, int is_mouse, int button, double x, double y) {
    if (!running) return;
    if (phase == 0)
        running->loop->pointer_down(pointer_id, kind_of(is_mouse), button, x, y);
    else if (phase == 1)
        running->loop->pointer_move(pointer_id, kind_of(is_mouse), x, y);
    else
        running->loop->pointer_up(pointer_id, kind_of(is_mouse), x, y);
}

EMSCRIPTEN_KEEPALIVE int gyrelle_key(int down, const char* key, const char* code, int repeat) {
    return running && running->loop->key(down != 0, key, code, repeat != 0) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void gyrelle_visibility(int visible) {
    if (!running) return;
    if (visible) {
        running->loop->shown();
    } else {
        running->loop->hidden();
        // The page may never come back: what was played so far is kept for the next visit.
        if (running->online) checkpoint(*running->online, running->world(), true);
    }
}

// The page settled at a new size (it turned, or was resized), in canvas
// pixels. Only the phone fits itself to its display; on the desktop the
// page scales the play area into whatever it is given.
EMSCRIPTEN_KEEPALIVE void gyrelle_display(int w, int h) {
    WebApp* a = running ? running : starting;
    if (!a || !a->options.android) return;
    if (a->loop)
        a->loop->display_changed(w, h);
    else
        a->display_later = {w, h};  // for the world's first frame, once the online services let it start
}

EMSCRIPTEN_KEEPALIVE void gyrelle_blur() {
    if (running) running->loop->blurred();
}

// The state dump of the desktop harness, as JSON text; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* gyrelle_state() {
    if (!running) return "null";
    runtime::World& world = running->world();
    running->state = app::dump_state(world, [&world] { return gyrelle::dump_global(gyrelle::global(world)); }).dump();
    return running->state.c_str();
}

// A light read of the state: the entities of the kinds named in `kinds`
// (comma-separated) and the frame's scene, view and port, as JSON text;
// valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* gyrelle_peek(const char* kinds) {
    if (!running) return "null";
    std::vector<std::string> wanted;
    std::string_view rest = kinds;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        wanted.emplace_back(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    running->state = app::peek_state(running->world(), wanted).dump();
    return running->state.c_str();
}

// The name field the world's leaderboard screen has open, for the page to
// show a text field of its own over it (a phone's keyboard needs one): its
// text and where it stands (fractions of the display: left, top, right,
// bottom) as JSON, or "" when no field is open. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* gyrelle_text_field() {
    static std::string text;
    if (!running || !running->online || !running->online->boards || !running->online->boards->editing_name()) return "";
    const app::WorldBoardOverlay& boards = *running->online->boards;
    text = nlohmann::json{{"text", boards.name_field().text()}, {"box", boards.name_field_box()}}.dump();
    return text.c_str();
}

// The page's text field changed: its whole text.
EMSCRIPTEN_KEEPALIVE void gyrelle_text(const char* value) {
    if (running) running->world().input().type({runtime::TextEdit::Kind::replace, value ? value : ""});
}

// Rows to scroll a long list by: the wheel and the arrow and page keys.
EMSCRIPTEN_KEEPALIVE void gyrelle_scroll(double rows) {
    if (running) running->world().input().scroll_by(rows);
}

// What the online services have given the page so far, as JSON text (for
// the tests and the console); valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* gyrelle_online_state() {
    static std::string text;
    WebApp* a = running ? running : starting;
    if (!a || !a->online) return "null";
    const OnlineSession& s = *a->online;
    nlohmann::json posted = nlohmann::json::array();
    if (s.posted)
        for (const app::ScorePost& p : s.posted->scores()) posted.push_back({{"board", p.board}, {"score", p.score}});
    const app::WorldBoards w = s.client->world_boards();
    nlohmann::json boards = nlohmann::json::array();
    for (const app::WorldBoard& b : w.boards) {
        nlohmann::json entries = nlohmann::json::array();
        for (const auto& e : b.entries) entries.push_back({{"rank", e.rank}, {"name", e.name}, {"score", e.score}});
        boards.push_back(
            {{"id", b.id}, {"entries", entries}, {"player_rank", b.player_rank}, {"player_score", b.player_score}});
    }
    text = nlohmann::json{{"started", running != nullptr},
                          {"waiting", s.client->waiting()},
                          {"sealed", s.sealed},
                          {"posted", posted},
                          {"world",
                           {{"fetched", w.fetched},
                            {"reachable", w.reachable},
                            {"player_name", w.player_name},
                            {"checking", w.checking},
                            {"status", app::world_status_line(w)},
                            {"name_change", app::name_change_line(w.name_change)},
                            {"boards", boards}}}}
               .dump();
    return text.c_str();
}

}  // extern "C"
