#pragma once
// The page's own services (js/page.js): opening web pages and ending the game.

#include "backends/web/web_loop.h"

namespace runtime::web {

class JsPage final : public Page {
public:
    void open_url(const OpenedUrl& url) override;
    void exit() override;
};

}  // namespace runtime::web
