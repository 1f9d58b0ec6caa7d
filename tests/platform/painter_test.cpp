// The painter over a canvas that writes down what it is asked to do: which
// lists are drawn and when, in what order releases and draws arrive, and
// what is shown.

#include "platform/painter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace platform;

class RecordingCanvas final : public PaintCanvas {
public:
    std::vector<std::string> calls;
    bool can_draw = true;

    bool begin_picture(const DrawList& list, const OutputLayout&) override {
        calls.push_back("begin " + std::to_string(list.clear_color.r));
        return can_draw;
    }
    void end_picture() override { calls.emplace_back("end"); }
    void fill_rect(const FillRect&) override { calls.emplace_back("rect"); }
    void fill_circle(const FillCircle&) override { calls.emplace_back("circle"); }
    void draw_sprite(const DrawSprite& c) override { calls.push_back("sprite " + c.sprite); }
    void draw_text(const DrawText& c) override { calls.push_back("text " + c.text); }
    void take_snapshot(const TakeSnapshot& c) override { calls.push_back("take " + std::to_string(c.id)); }
    void draw_snapshot(const DrawSnapshot& c) override { calls.push_back("snapshot " + std::to_string(c.id)); }
    void release_snapshot(int id) override { calls.push_back("release " + std::to_string(id)); }
    void show(const std::vector<DisplayLayer>& layers, const OutputLayout&) override {
        calls.push_back("show " + std::to_string(layers.size()) + " layers");
    }
};

// A list told apart by its clear colour's red.
DrawList list_numbered(int n) {
    DrawList list;
    list.clear_color = {static_cast<std::uint8_t>(n), 0, 0};
    return list;
}

class PainterTest : public ::testing::Test {
protected:
    RecordingCanvas canvas;
    Painter painter{canvas};
    OutputLayout out;
};

TEST_F(PainterTest, OnlyTheLastOfSeveralListsIsDrawnWhenShown) {
    for (int n = 1; n <= 3; ++n) painter.submit(list_numbered(n), out);
    EXPECT_TRUE(canvas.calls.empty());
    painter.show();
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"begin 3", "end", "show 0 layers"}));
    EXPECT_EQ(painter.frames_drawn(), 1);
}

TEST_F(PainterTest, CommandsReachTheCanvasInTheirOrder) {
    DrawList list = list_numbered(1);
    list.commands.emplace_back(DrawSprite{"spr_a", 0, 0, 0, 1, 1, 0, kWhite, 1.0});
    list.commands.emplace_back(FillRect{0, 0, 1, 1, kWhite, 1.0});
    list.commands.emplace_back(DrawText{"fnt", "hi", 0, 0, HAlign::left, VAlign::top, 0, kWhite, 1.0});
    list.commands.emplace_back(FillCircle{0, 0, 1, 8, kWhite, 1.0});
    list.commands.emplace_back(DrawSnapshot{4, 0, 0});
    painter.submit(list, out);
    painter.flush();
    EXPECT_EQ(canvas.calls,
              (std::vector<std::string>{"begin 1", "sprite spr_a", "rect", "text hi", "circle", "snapshot 4", "end"}));
}

TEST_F(PainterTest, AListTakingASnapshotIsDrawnAtOnce) {
    DrawList list = list_numbered(1);
    list.commands.emplace_back(TakeSnapshot{7, {0, 0, 10, 10}});
    painter.submit(list, out);
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"begin 1", "take 7", "end"}));
    painter.show();  // nothing waits any more
    EXPECT_EQ(canvas.calls.back(), "show 0 layers");
    EXPECT_EQ(painter.frames_drawn(), 1);
}

TEST_F(PainterTest, AWaitingListIsDrawnBeforeASnapshotItDrawsIsReleased) {
    struct Case {
        int drawn_id, released_id;
        std::vector<std::string> calls;
    } cases[] = {
        {5, 5, {"begin 1", "snapshot 5", "end", "release 5"}},  // the waiting list needs it
        {5, 6, {"release 6"}},                                  // it does not: it still waits
    };
    for (const Case& c : cases) {
        RecordingCanvas canvas;
        Painter painter(canvas);
        DrawList first = list_numbered(1);
        first.commands.emplace_back(DrawSnapshot{c.drawn_id, 0, 0});
        painter.submit(first, out);
        DrawList second = list_numbered(2);
        second.released_snapshots.push_back(c.released_id);
        painter.submit(second, out);
        EXPECT_EQ(canvas.calls, c.calls) << c.released_id;
    }
}

TEST_F(PainterTest, AnUndrawnListKeepsThePictureButBringsItsLayers) {
    painter.submit(list_numbered(1), out);
    painter.show();
    DrawList skipped = list_numbered(2);
    skipped.drawn = false;
    skipped.layers.push_back(DisplayLayer{});
    painter.submit(skipped, out);
    painter.show();
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"begin 1", "end", "show 0 layers", "show 1 layers"}));
}

TEST_F(PainterTest, APictureTheCanvasCannotStartIsNeitherDrawnNorCounted) {
    canvas.can_draw = false;
    DrawList list = list_numbered(1);
    list.commands.emplace_back(FillRect{0, 0, 1, 1, kWhite, 1.0});
    painter.submit(list, out);
    painter.show();
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"begin 1", "show 0 layers"}));
    EXPECT_EQ(painter.frames_drawn(), 0);
}

}  // namespace
