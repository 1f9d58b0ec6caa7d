// The browser's frame loop: 60 Hz logic from the page's refreshes, page
// events into the game's input, and what the game asks of the page.

#include "backends/web/web_loop.h"

#include <gtest/gtest.h>

#include "recording_canvas.h"

namespace runtime::web {
namespace {

struct FakeHost final : Host {
    int ticks = 0;
    bool paused_seen = false;
    bool exit = false;
    std::vector<OpenedUrl> urls;
    DrawList list;
    Input in;
    Audio sound;

    void tick() override {
        ++ticks;
        in.begin_frame();
        paused_seen = paused_seen || in.system_paused();
    }
    const DrawList& draw_list() const override { return list; }
    Input& input() override { return in; }
    Audio& audio() override { return sound; }
    bool exit_requested() const override { return exit; }
    std::vector<OpenedUrl> take_opened_urls() override { return std::exchange(urls, {}); }
};

struct FakePage final : Page {
    std::vector<OpenedUrl> opened;
    int exits = 0;
    void open_url(const OpenedUrl& u) override { opened.push_back(u); }
    void exit() override { ++exits; }
};

struct WebLoopTest : testing::Test {
    FakeHost host;
    RecordingCanvas canvas;
    FakePage page;
    AssetManifest manifest;
    WebLoop loop{host, canvas, page, manifest, 480, 800};
};

TEST_F(WebLoopTest, RunsSixtyLogicFramesASecondWhateverTheRefresh) {
    const double hz120 = 1000.0 / 120;
    double t = 1000;
    for (int i = 0; i < 241; ++i, t += hz120) loop.frame(t, 960, 1600);
    EXPECT_EQ(host.ticks, 121);  // the first refresh runs one frame, then 60 a second
    EXPECT_EQ(canvas.canvas_w, 960);
}

TEST_F(WebLoopTest, CatchesUpAStallByAFewFramesOnly) {
    loop.frame(0, 480, 800);
    loop.frame(2000, 480, 800);
    EXPECT_EQ(host.ticks, 1 + 2);
    EXPECT_EQ(canvas.begins, 2);  // one picture per refresh
}

// A browser painting 20 pictures a second gets two logic frames each, not
// three: catching up on every slow refresh would only make the next slower.
TEST_F(WebLoopTest, ASlowBrowserRunsOneCatchUpFrameARefresh) {
    double t = 1000;
    for (int i = 0; i < 21; ++i, t += 50) loop.frame(t, 480, 800);
    EXPECT_EQ(host.ticks, 1 + 20 * 2);
}

// A 30 Hz display still gets the full 60 logic frames a second.
TEST_F(WebLoopTest, ThirtyHertzKeepsSixtyLogicFrames) {
    double t = 1000;
    for (int i = 0; i < 31; ++i, t += 1000.0 / 30) loop.frame(t, 480, 800);
    EXPECT_EQ(host.ticks, 1 + 60);
}

TEST_F(WebLoopTest, PointerEventsReachTheGameInSceneCoordinates) {
    loop.frame(0, 960, 1600);
    loop.pointer_down(3, PointerKind::touch, 0, 480, 800);
    loop.frame(1000.0 / 60, 960, 1600);
    EXPECT_TRUE(host.in.pointer().pressed);
    EXPECT_DOUBLE_EQ(host.in.pointer_x(), 240);
    EXPECT_DOUBLE_EQ(host.in.pointer_y(), 400);
    EXPECT_TRUE(loop.key(true, "ArrowUp", "ArrowUp", false));
    EXPECT_FALSE(loop.key(true, "x", "KeyX", false));
}

TEST_F(WebLoopTest, ANewDisplayReachesTheGameAndEachFrameIsShownForItsOwn) {
    loop.display_changed(1600, 960);
    loop.frame(0, 1600, 960);
    ASSERT_TRUE(host.in.reported_display());
    EXPECT_EQ(*host.in.reported_display(), (std::pair{1600, 960}));
    // Once the game draws for the new display, the canvas shows it edge to edge.
    host.list.display_w = 1600;
    host.list.display_h = 960;
    host.list.view = {0, 0, 800, 480};
    host.list.port = {0, 0, 1600, 960};
    loop.frame(1000.0 / 60, 1600, 960);
    loop.pointer_down(1, PointerKind::touch, 0, 800, 480);
    loop.frame(2000.0 / 60, 1600, 960);
    EXPECT_DOUBLE_EQ(host.in.pointer_x(), 400);
    EXPECT_DOUBLE_EQ(host.in.pointer_y(), 240);
}

TEST_F(WebLoopTest, HidingRunsOneFrameThatSeesTheSystemPause) {
    loop.frame(0, 480, 800);
    loop.pointer_down(1, PointerKind::mouse, 0, 10, 10);
    loop.hidden();
    EXPECT_EQ(host.ticks, 2);
    EXPECT_TRUE(host.paused_seen);
    // The finger that went down just before is let go in that frame: a tap,
    // held for that frame alone.
    EXPECT_TRUE(host.in.pointer().pressed && host.in.pointer().released);
    loop.hidden();
    EXPECT_EQ(host.ticks, 2);
    // The first refresh after showing again runs one frame, not the time away.
    loop.shown();
    loop.frame(60000, 480, 800);
    EXPECT_EQ(host.ticks, 3);
    EXPECT_FALSE(host.in.pointer().held);  // nothing stays down
}

TEST_F(WebLoopTest, PassesOnWebPagesAndTheEndOnce) {
    host.urls = {{"https://example.org/a", "_blank"}};
    loop.frame(0, 480, 800);
    ASSERT_EQ(page.opened.size(), 1u);
    EXPECT_EQ(page.opened[0].url, "https://example.org/a");
    host.exit = true;
    EXPECT_FALSE(loop.frame(1000.0 / 60, 480, 800));
    EXPECT_FALSE(loop.frame(2000.0 / 60, 480, 800));
    EXPECT_EQ(page.exits, 1);
    EXPECT_TRUE(loop.ended());
}

}  // namespace
}  // namespace runtime::web
