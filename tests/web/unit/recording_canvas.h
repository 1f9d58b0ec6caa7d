#pragma once
// A canvas that writes down what it is asked to paint.

#include <string>
#include <vector>

#include "backends/web/canvas_api.h"

namespace runtime::web {

struct RecordingCanvas final : CanvasApi {
    struct Rect {
        double x, y, w, h;
        Color color{};
    };
    int begins = 0;
    int canvas_w = 0, canvas_h = 0;
    RectI port;
    Color clear{};
    std::vector<Rect> rects;
    std::vector<SpritePaint> sprites;
    std::vector<TextPaint> texts;
    std::vector<int> taken, drawn_snapshots, released;
    std::vector<Rect> snapshot_rects;
    std::vector<std::string> calls;  // in order

    void begin(int w, int h, Color c, const RectI& p) override {
        ++begins;
        clear = c;
        canvas_w = w;
        canvas_h = h;
        port = p;
        calls.push_back("begin");
    }
    void fill_rect(double x, double y, double w, double h, Color c, double) override {
        rects.push_back({x, y, w, h, c});
        calls.push_back("rect");
    }
    void fill_circle(double, double, double, double, int, Color, double) override { calls.push_back("circle"); }
    void sprite(const SpritePaint& s) override {
        sprites.push_back(s);
        calls.push_back("sprite");
    }
    void text(const TextPaint& t) override {
        texts.push_back(t);
        calls.push_back("text");
    }
    void take_snapshot(int id, const RectI& a) override {
        taken.push_back(id);
        snapshot_rects.push_back({double(a.x), double(a.y), double(a.w), double(a.h)});
        calls.push_back("take " + std::to_string(id));
    }
    void draw_snapshot(int id, double x, double y, double w, double h) override {
        drawn_snapshots.push_back(id);
        snapshot_rects.push_back({x, y, w, h});
        calls.push_back("draw " + std::to_string(id));
    }
    void release_snapshot(int id) override {
        released.push_back(id);
        calls.push_back("release " + std::to_string(id));
    }
    void end() override { calls.push_back("end"); }
    void layers_begin(int, int) override { calls.push_back("layers"); }
    void layer_clip(const RectI& area) override {
        clips.push_back(area);
        calls.push_back("clip");
    }
    void layers_end() override { calls.push_back("layers end"); }

    std::vector<RectI> clips;
};

}  // namespace runtime::web
