/*
 * Hands the game's requests to open a web page or to end over to the page's GyrelleWeb.page
 * object, converting C strings to JavaScript strings on the way.
 */
#include "backends/web/js_page.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, gy_page_open_url, (const char* url, const char* target), {
    GyrelleWeb.page.openUrl(UTF8ToString(url), UTF8ToString(target));
});
EM_JS(void, gy_page_exit, (), { GyrelleWeb.page.exit(); });
// clang-format on

namespace runtime::web {

void JsPage::open_url(const OpenedUrl& url) {
    gy_page_open_url(url.url.c_str(), url.target.c_str());
}

void JsPage::exit() {
    gy_page_exit();
}

}  // namespace runtime::web
