// The cost of one logic frame of the runtime, empty and with a busy scene.

#include <benchmark/benchmark.h>

#include "runtime/math.h"
#include "runtime/world.h"

namespace {

using namespace runtime;

struct Orbiter final : Entity {
    GYRELLE_KIND("orbiter")
    Real dir = 0, radius = 100;
    void on_step() override {
        dir += 1;
        if (dir > 360) dir -= 360;
        x = 240 + radius * dcos(dir);
        y = 400 - radius * dsin(dir);
        image_angle = dir;
    }
    void on_draw() override {
        world().draw().circle(x, y, 6);
        Entity::on_draw();
    }
};

AssetManifest bench_assets() {
    AssetManifest m;
    SpriteInfo s;
    s.name = "dot";
    s.width = s.height = 24;
    s.origin = {12, 12};
    s.frames = {"dot.svg"};
    m.add_sprite(s);
    return m;
}

void run_frames(benchmark::State& state, int entities) {
    static const AssetManifest assets = bench_assets();
    WorldConfig c;
    c.assets = &assets;
    c.data_dir = "/tmp/gyrelle-bench";
    c.seed = 1;
    World w(std::move(c));
    w.tick();
    for (int i = 0; i < entities; ++i) {
        auto& o = w.create<Orbiter>(0, 0);
        o.dir = i * 1.8;
        o.radius = 64 + (i % 160);
        o.sprite_index = "dot";
    }
    for (auto _ : state) {
        w.tick();
        benchmark::DoNotOptimize(w.draw_list().commands.size());
    }
}

void BM_EmptyFrame(benchmark::State& state) {
    run_frames(state, 0);
}
void BM_FrameWith200Entities(benchmark::State& state) {
    run_frames(state, 200);
}

}  // namespace

BENCHMARK(BM_EmptyFrame);
BENCHMARK(BM_FrameWith200Entities);
