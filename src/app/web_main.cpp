// The browser's entry point. main() builds the world, as the desktop does,
// and returns; from then on the page drives everything through the
// functions below: a frame per requestAnimationFrame, and its events.

#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/game_scenes.h"
#include "app/options.h"
#include "app/phone_services.h"
#include "app/platform_config.h"
#include "app/state_dump.h"
#include "core/global_state.h"
#include "core/release_config.h"
#include "platform/log_line.h"
#include "platform/web/js_audio.h"
#include "platform/web/js_canvas.h"
#include "platform/web/js_page.h"
#include "platform/web/web_loop.h"
#include "platform/world.h"

namespace {

// Embedded in the module at build time: the manifests and the release config.
constexpr const char* kAssetsDir = "/assets";

struct WebApp {
    platform::AssetManifest manifest;
    std::unique_ptr<platform::World> world;
    std::unique_ptr<app::PhoneServices> phone;  // the local game services and the stand-in banner
    std::unique_ptr<platform::web::JsAudio> audio;
    platform::web::JsCanvas canvas;
    platform::web::JsPage page;
    std::unique_ptr<platform::web::WebLoop> loop;
    std::string state;  // the last state handed to the page
};

WebApp* running = nullptr;

platform::web::PointerKind kind_of(int is_mouse) {
    return is_mouse ? platform::web::PointerKind::mouse : platform::web::PointerKind::touch;
}

}  // namespace

// The page passes the desktop's options: --data-dir, the folder it has
// mounted on the browser's storage, and, on a phone, --os android and
// --display WxH, the page's size in device pixels.
int main(int argc, char** argv) {
    const app::ParseResult parsed = app::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        platform::log_line(parsed.error);
        return 2;
    }
    const app::Options& options = parsed.options;
    auto a = std::make_unique<WebApp>();
    try {
        a->manifest = platform::AssetManifest::load(kAssetsDir);
    } catch (const std::exception& e) {
        platform::log_line(e.what());
        return 1;
    }
    gyrelle::release_config() = gyrelle::load_release_config(a->manifest.dir() / "config.json");

    platform::WorldConfig config;
    config.assets = &a->manifest;
    config.scenes = gyrelle::game_scenes();
    app::apply_platform(options, config);
    config.data_dir = options.data_dir.empty() ? std::filesystem::path("/data") : options.data_dir;
    config.log = platform::log_line;
    a->world = std::make_unique<platform::World>(std::move(config));
    // A browser has no user name to sign in with; the services' screens show this one.
    setenv("USER", "Player", 1);
    a->phone = std::make_unique<app::PhoneServices>(*a->world);

    a->audio = std::make_unique<platform::web::JsAudio>(a->manifest);
    a->world->audio().set_backend(a->audio.get());
    a->loop = std::make_unique<platform::web::WebLoop>(*a->world, a->canvas, a->page, a->manifest,
                                                       a->world->display_width(), a->world->display_height());
    running = a.release();  // lives as long as the page
    return 0;
}

extern "C" {

EMSCRIPTEN_KEEPALIVE int gyrelle_frame(double now_ms, int canvas_w, int canvas_h) {
    return running && running->loop->frame(now_ms, canvas_w, canvas_h) ? 1 : 0;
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
    if (visible)
        running->loop->shown();
    else
        running->loop->hidden();
}

EMSCRIPTEN_KEEPALIVE void gyrelle_blur() {
    if (running) running->loop->blurred();
}

// The state dump of the desktop harness, as JSON text; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* gyrelle_state() {
    if (!running) return "null";
    running->state = app::dump_state(*running->world, [] { return gyrelle::dump_global(gyrelle::global()); }).dump();
    return running->state.c_str();
}

}  // extern "C"
