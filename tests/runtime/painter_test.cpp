// The painter over a canvas that writes down what it is asked to do: which
// lists are drawn and when and at what size, in what order releases and
// draws arrive, and what is shown.

#include "runtime/painter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace runtime;

// The drawing, releasing and showing calls all go into one vector as text, so a test can compare
// their order in a single check. The two flags let a test play a canvas that fails to start a
// picture or that drops its picture on a resize.
class RecordingCanvas final : public PaintCanvas {
public:
    std::vector<std::string> calls;
    bool can_draw = true;
    bool loses_picture_when_resized = false;
    int picture_w = 0;  // the width the kept picture was drawn at

    bool begin_picture(const DrawList& list, const OutputLayout& out) override {
        calls.push_back("begin " + std::to_string(list.clear_color.r));
        picture_w = out.out_w;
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
    // Leaves no entry in calls, so tests don't depend on how often the painter asks. With the flag
    // set, a picture drawn at 480 is kept at 480 but not at 1160.
    bool keeps_picture_at(const OutputLayout& out) const override {
        return !loses_picture_when_resized || out.out_w == picture_w;
    }
    void begin_show(std::size_t layers, const OutputLayout& out) override {
        calls.push_back("show " + std::to_string(layers) + " layers at " + std::to_string(out.out_w));
    }
    void begin_layer(const DisplayLayer& layer, const OutputLayout&) override {
        calls.push_back("layer " + std::to_string(layer.view.w));
    }
    void end_show() override { calls.emplace_back("shown"); }
};

// A list told apart by its clear colour's red.
DrawList list_numbered(int n) {
    // The cast keeps only 8 bits, so n must stay within 0 to 255 for lists to be told apart; 256
    // would look like 0.
    DrawList list;
    list.clear_color = {static_cast<std::uint8_t>(n), 0, 0};
    return list;
}

class PainterTest : public ::testing::Test {
protected:
    RecordingCanvas canvas;
    // Built from canvas, so canvas must be declared first: members are set up in the order they
    // are declared.
    Painter painter{canvas};
    OutputLayout out = OutputLayout::fitted(480, 800, 480, 800);
};

TEST_F(PainterTest, OnlyTheLastOfSeveralListsIsDrawnWhenShown) {
    // Each submit replaces the list still waiting, so 1 and 2 never reach the canvas and the count
    // goes up by one, not three.
    for (int n = 1; n <= 3; ++n) painter.submit(list_numbered(n), out);
    EXPECT_TRUE(canvas.calls.empty());
    painter.show(out);
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"begin 3", "end", "show 0 layers at 480", "shown"}));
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
    // flush draws the waiting list without showing it, which is why no show entry follows end.
    painter.flush();
    EXPECT_EQ(canvas.calls,
              (std::vector<std::string>{"begin 1", "sprite spr_a", "rect", "text hi", "circle", "snapshot 4", "end"}));
}

TEST_F(PainterTest, AListTakingASnapshotIsDrawnAtOnce) {
    DrawList list = list_numbered(1);
    // A waiting list can be replaced by a later one, and then its snapshot would never be taken;
    // submit therefore draws this one without waiting for show.
    list.commands.emplace_back(TakeSnapshot{7, {0, 0, 10, 10}});
    painter.submit(list, out);
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"begin 1", "take 7", "end"}));
    painter.show(out);  // nothing waits any more
    EXPECT_EQ(canvas.calls.back(), "shown");
    EXPECT_EQ(canvas.calls.size(), 5u);
    EXPECT_EQ(painter.frames_drawn(), 1);
}

TEST_F(PainterTest, AWaitingListIsDrawnBeforeASnapshotItDrawsIsReleased) {
    // The second submit carries the release. If list 1 draws that snapshot, it has to be drawn
    // first, or the image would be gone when it is needed; if not, the release goes straight to
    // the canvas. Neither case has a begin 2, because the second list itself is left waiting.
    struct Case {
        int drawn_id, released_id;
        std::vector<std::string> calls;
    } cases[] = {
        {5, 5, {"begin 1", "snapshot 5", "end", "release 5"}},  // the waiting list needs it
        {5, 6, {"release 6"}},                                  // it does not: it still waits
    };
    for (const Case& c : cases) {
        // Hides the fixture's canvas and painter so that each case starts with an empty record.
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
    painter.show(out);
    DrawList skipped = list_numbered(2);
    // With drawn off, no begin 2 appears and the picture of list 1 stays, yet the layers of this
    // list are the ones the next show uses.
    skipped.drawn = false;
    skipped.layers.push_back(DisplayLayer{});
    painter.submit(skipped, out);
    painter.show(out);
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"begin 1", "end", "show 0 layers at 480", "shown",
                                                      "show 1 layers at 480", "layer 480", "shown"}));
}

TEST_F(PainterTest, LayersAreShownInOrderWithTheirShapesButNoSnapshots) {
    DrawList list = list_numbered(1);
    // The snapshot commands inside a layer are skipped, and a TakeSnapshot there doesn't make
    // submit draw at once as it does in the main commands: begin 1 still comes after the clear.
    list.layers.push_back({{0, 0, 960, 1600},
                           {FillRect{0, 0, 1, 1, kWhite, 1.0}, TakeSnapshot{3, {0, 0, 1, 1}}, DrawSnapshot{3, 0, 0},
                            FillCircle{0, 0, 1, 8, kWhite, 1.0}}});
    list.layers.push_back({{0, 0, 240, 400},
                           {DrawSprite{"spr_a", 0, 0, 0, 1, 1, 0, kWhite, 1.0},
                            DrawText{"fnt", "hi", 0, 0, HAlign::left, VAlign::top, 0, kWhite, 1.0}}});
    painter.submit(list, out);
    canvas.calls.clear();
    painter.show(out);
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"begin 1", "end", "show 2 layers at 480", "layer 960", "rect",
                                                      "circle", "layer 240", "sprite spr_a", "text hi", "shown"}));
}

// The target's size at the refresh counts, not the one it had when the list came.
TEST_F(PainterTest, AWaitingListIsDrawnAtTheSizeOfTheShow) {
    painter.submit(list_numbered(1), out);
    painter.show(OutputLayout::fitted(960, 1600, 480, 800));
    EXPECT_EQ(canvas.picture_w, 960);
    EXPECT_EQ(canvas.calls.at(2), "show 0 layers at 960");
}

TEST_F(PainterTest, ATargetThatLosesItsPictureWhenResizedGetsTheLatestListAgain) {
    const OutputLayout wide = OutputLayout::fitted(1160, 800, 480, 800);
    // List 2 is drawn, list 3 is skipped, then the target widens from 480 to 1160. A canvas that
    // loses its picture gets list 2 again, since 3 was never drawn, and the count becomes 2. The
    // other keeps its picture from 480 and only the show is new.
    const struct {
        bool loses;
        std::vector<std::string> calls;
        long drawn;
    } cases[] = {
        {true,
         {"begin 2", "end", "show 0 layers at 480", "shown", "show 0 layers at 480", "shown", "begin 2", "end",
          "show 0 layers at 1160", "shown"},
         2},
        {false,
         {"begin 2", "end", "show 0 layers at 480", "shown", "show 0 layers at 480", "shown", "show 0 layers at 1160",
          "shown"},
         1},
    };
    for (const auto& c : cases) {
        RecordingCanvas canvas;
        canvas.loses_picture_when_resized = c.loses;
        Painter painter(canvas);
        painter.submit(list_numbered(2), out);
        painter.show(out);
        DrawList skipped = list_numbered(3);
        skipped.drawn = false;
        painter.submit(skipped, out);
        painter.show(out);
        painter.show(wide);
        EXPECT_EQ(canvas.calls, c.calls) << c.loses;
        EXPECT_EQ(painter.frames_drawn(), c.drawn) << c.loses;
        EXPECT_EQ(canvas.picture_w, c.loses ? 1160 : 480);
    }
}

TEST_F(PainterTest, NothingIsDrawnAgainBeforeAnyListWasDrawn) {
    canvas.loses_picture_when_resized = true;
    // Differs from the 480 of out, so keeps_picture_at says no; even so there is no earlier list
    // to repeat.
    canvas.picture_w = 1;
    painter.show(out);
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"show 0 layers at 480", "shown"}));
}

TEST_F(PainterTest, APictureTheCanvasCannotStartIsNeitherDrawnNorCounted) {
    canvas.can_draw = false;
    DrawList list = list_numbered(1);
    list.commands.emplace_back(FillRect{0, 0, 1, 1, kWhite, 1.0});
    painter.submit(list, out);
    painter.show(out);
    // The show still goes ahead, but rect and end are missing after the refused begin.
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"begin 1", "show 0 layers at 480", "shown"}));
    EXPECT_EQ(painter.frames_drawn(), 0);
}

}  // namespace
