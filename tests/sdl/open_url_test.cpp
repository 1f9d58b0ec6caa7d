#include "backends/sdl/open_url.h"

#include <gtest/gtest.h>

using namespace runtime;
using namespace runtime::sdl;

TEST(OpenUrl, OnlyWebAddressesAreOpened) {
    const struct {
        const char* url;
        bool web;
    } cases[] = {{"https://twitter.com/intent/tweet?text=hi", true},
                 {"http://example.org", true},
                 {"HTTPS://EXAMPLE.ORG", true},
                 {"https://", false},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"market://details?id=x", false},
                 {"", false},
                 {" https://example.org", false}};
    for (const auto& c : cases) EXPECT_EQ(is_web_address(c.url), c.web) << c.url;

    std::vector<std::string> opened, logged;
    open_web_pages(
        {{"https://example.org/a", "_blank"}, {"file:///x", ""}, {"http://fails.example", ""}},
        [&](const std::string& line) { logged.push_back(line); },
        [&](const std::string& url) {
            opened.push_back(url);
            return url.find("fails") == std::string::npos;
        });
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a", "http://fails.example"}));
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[0].find("file:///x"), std::string::npos);
    EXPECT_NE(logged[1].find("fails.example"), std::string::npos);
}
