#pragma once
// The page's own services (js/page.js): opening web pages and ending the game.

#include "backends/web/web_loop.h"

namespace platform::web {

class JsPage final : public Page {
public:
    void open_url(const OpenedUrl& url) override;
    void exit() override;
};

}  // namespace platform::web
