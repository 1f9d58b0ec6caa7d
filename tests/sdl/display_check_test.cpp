/*
 * Feeds hand-written facts about a video start-up to why_no_window and checks the line it gives
 * back. An empty answer means a window is fine; otherwise the answer must contain the expected
 * reason and stay on one line. The facts are plain values, so the cases run without a display.
 */
#include "backends/sdl/display_check.h"

#include <gtest/gtest.h>

namespace {

using runtime::sdl::VideoFacts;
using runtime::sdl::why_no_window;

TEST(DisplayCheck, AWindowNobodyCouldSeeIsRefusedWithItsReason) {
    struct Case {
        VideoFacts facts;
        const char* reason;  // a part of the line; empty when a window is fine
    };
    for (const Case& c : {
             Case{{true, "", true, "x11", ""}, ""},
             Case{{true, "", true, "wayland", ""}, ""},
             Case{{false, "", false, "", ""}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
             Case{{true, "", true, "offscreen", ""}, "only SDL's offscreen driver started"},
             Case{{true, "x11", false, "", "x11 not available"}, "x11 not available"},
             // Named on purpose (tests, a console), the driver is the player's choice.
             Case{{false, "dummy", true, "dummy", ""}, ""},
             Case{{false, "kmsdrm,offscreen", true, "offscreen", ""}, ""},
             Case{{false, "kmsdrm", true, "kmsdrm", ""}, ""},
         }) {
        const std::string why = why_no_window(c.facts);
        // Empty is compared exactly: find("") succeeds at position 0 in every string, so a wrong
        // refusal would pass.
        if (*c.reason == 0) {
            EXPECT_EQ(why, "") << c.facts.driver;
        } else {
            EXPECT_NE(why.find(c.reason), std::string::npos) << why;
            EXPECT_EQ(why.find('\n'), std::string::npos) << "one line";
        }
    }
}

}  // namespace
