// The real game's costs: one busy frame of the game scene (24 spikes, ten
// explosion circles, a gem, the HUD) in its logic, its draw list and its
// software rendering at 480 x 800; the spread of whole frames over a long
// autoplayed session, and of those with the flyer in flight past 32
// points; headless fast-forward; start-up to the first drawn frame; and
// the memory of a long run drawn frame by frame.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game_scenes.h"
#include "backends/sdl/sdl_renderer.h"
#include "backends/sdl/software_canvas.h"
#include "core/global_state.h"
#include "core/scene_numbers.h"
#include "fx/effects.h"
#include "game/gems.h"
#include "game/player.h"
#include "game/waves.h"
#include "harness/autoplay.h"
#include "runtime/world.h"
#include "ui/room_transition.h"

namespace {

namespace fs = std::filesystem;
using namespace gyrelle;

const runtime::AssetManifest& game_assets() {
    static const runtime::AssetManifest m = runtime::AssetManifest::load(GYRELLE_ASSETS_DIR);
    return m;
}

// A fresh data folder, removed again when the benchmarks end.
fs::path bench_data_dir(const std::string& name) {
    struct Made {
        std::vector<fs::path> dirs;
        ~Made() {
            for (const fs::path& d : dirs) fs::remove_all(d);
        }
    };
    static Made made;
    const fs::path d = fs::temp_directory_path() / ("gyrelle-bench-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    made.dirs.push_back(d);
    return d;
}

std::unique_ptr<runtime::World> make_world(const std::string& name) {
    runtime::WorldConfig c;
    c.assets = &game_assets();
    c.scenes = game_scenes();
    c.data_dir = bench_data_dir(name);
    c.seed = 5;
    c.now = 46378.5;
    c.log = [](const std::string&) {};
    return std::make_unique<runtime::World>(std::move(c));
}

// The game scene, entered through the curtain as the play button does.
void enter_game(runtime::World& w) {
    w.start();
    change_room(w, kRoGame);
    while (w.scene() != kRoGame && w.frame() < 400) w.tick();
    w.each<RoomTransition>([](RoomTransition& t) { t.instance_destroy(); });
    w.tick();
}

// A crowded moment of a run that stays as it is: the flyer waits for its
// first tap, 24 spikes stand in twelve pairs, ten crash circles burn, the
// opening gem waits and the HUD and tutorial show.
struct BusyFrame {
    std::unique_ptr<runtime::World> world = make_world("busy");
    std::vector<PlaneExplosionCirlce*> circles;

    BusyFrame() {
        auto& w = *world;
        enter_game(w);
        w.each<Block>([](Block& b) { b.instance_destroy(); });
        const GlobalState& g = global(w);
        for (int i = 0; i < 12; ++i) {
            const double dir = 135 + 18 * i, tip = g.min_radius.value() + 24 + 4 * i;
            auto& inner = w.create<Block>(0, 0);
            inner.radius = inner.radius_target = tip;
            inner.dir = dir;
            auto& outer = w.create<Block>(0, 0);
            outer.original = false;
            outer.dir = dir;
            outer.radius = outer.radius_target = tip + 96;
        }
        for (int i = 0; i < 10; ++i) circles.push_back(&w.create<PlaneExplosionCirlce>(180 + 12 * i, 300 + 10 * i));
        for (int i = 0; i < 30; ++i) w.tick();  // the spikes' first timers have run
        keep_burning();
    }
    // The circles would fade and go; holding them keeps every frame alike.
    void keep_burning() {
        for (PlaneExplosionCirlce* c : circles) c->image_alpha = 0.9;
    }
    void check() const {
        if (world->count<Block>() != 24 || world->count<PlaneExplosionCirlce>() != 10 || world->count<Coin>() != 1 ||
            !world->exists<Player>())
            std::abort();
    }
};

// Declared here so the benchmark needs no friend access: the draw phase
// exactly as the world runs it.
void run_draw_handlers(runtime::World& w) {
    w.draw().begin_frame();
    std::vector<runtime::Entity*> by_depth;
    for (runtime::Entity* e : w.entities())
        if (e->live() && e->visible) by_depth.push_back(e);
    std::stable_sort(by_depth.begin(), by_depth.end(), [](const runtime::Entity* a, const runtime::Entity* b) {
        return a->depth.value() > b->depth.value();
    });
    for (runtime::Entity* e : by_depth) e->on_draw();
    for (runtime::Entity* e : by_depth) e->on_draw_end();
}

void BM_BusyFrameLogic(benchmark::State& state) {
    BusyFrame busy;
    busy.world->set_draw_enabled(false);
    for (auto _ : state) {
        busy.keep_burning();
        busy.world->tick();
    }
    busy.check();
    state.SetLabel("24 spikes, 10 circles, a gem, the HUD");
}
BENCHMARK(BM_BusyFrameLogic)->Unit(benchmark::kMicrosecond);

void BM_BusyFrameDrawList(benchmark::State& state) {
    BusyFrame busy;
    for (auto _ : state) {
        run_draw_handlers(*busy.world);
        benchmark::DoNotOptimize(busy.world->draw_list().commands.size());
    }
    state.counters["commands"] = static_cast<double>(busy.world->draw_list().commands.size());
}
BENCHMARK(BM_BusyFrameDrawList)->Unit(benchmark::kMicrosecond);

void BM_BusyFrameSoftwareRender(benchmark::State& state) {
    BusyFrame busy;
    busy.world->tick();
    runtime::sdl::SoftwareCanvas canvas(480, 800, game_assets(), [](const std::string&) {});
    canvas.render(busy.world->draw_list());  // the art is rasterised once, on the first frame
    for (auto _ : state) {
        canvas.render(busy.world->draw_list());
        benchmark::DoNotOptimize(canvas.pixel(240, 400));
    }
}
BENCHMARK(BM_BusyFrameSoftwareRender)->Unit(benchmark::kMillisecond);

constexpr long kFastForwardFrames = 200000;

// The autoplayer's input over a long session (runs in every mode, menus,
// matches, continues), kept so that the benchmark times the game alone.
const std::vector<std::vector<runtime::InputEvent>>& autoplayed_input() {
    static const auto input = [] {
        std::vector<std::vector<runtime::InputEvent>> by_frame;
        auto world = make_world("autoplay");
        app::Autoplayer player(*world, 5);
        for (long f = 0; f < kFastForwardFrames; ++f) {
            player.play();
            by_frame.push_back(world->input().queued());
            world->tick();
        }
        return by_frame;
    }();
    return input;
}

// Whole frames of the game as the headless harness runs them (logic and
// draw lists, no pictures), playing back the autoplayer's session.
void BM_HeadlessFastForward(benchmark::State& state) {
    const auto& input = autoplayed_input();
    auto world = make_world("fast");
    std::size_t frame = 0;
    for (auto _ : state) {
        for (const runtime::InputEvent& e : input[frame++]) world->input().queue(e);
        world->tick();
        world->audio().take_started();  // as the harness does when it writes no dump
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessFastForward)->Unit(benchmark::kMicrosecond)->Iterations(kFastForwardFrames);

double cpu_ms(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    const auto k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

void report_spread(benchmark::State& state, const std::string& prefix, const std::vector<double>& us) {
    state.counters[prefix + "frames"] = static_cast<double>(us.size());
    state.counters[prefix + "p50_us"] = percentile(us, 0.5);
    state.counters[prefix + "p99_us"] = percentile(us, 0.99);
    state.counters[prefix + "p99.9_us"] = percentile(us, 0.999);
    state.counters[prefix + "max_us"] = us.empty() ? 0 : *std::max_element(us.begin(), us.end());
}

// Every frame of a long autoplayed session timed on its own, whole (logic,
// collisions, draw list, the saves it makes): their spread, and that of the
// busy ones, the flyer in flight with more than 32 points, where the spikes
// turn and every collision query runs. With the saves written inside the
// frame (0), as the browser does, and on the save writer's thread (1), as
// the desktop does; the writer's time is the user's too, so the CPU of the
// process's other threads is counted beside the frames' (other_threads_cpu_ms).
void BM_AutoplayedFrameSpread(benchmark::State& state) {
    const auto& input = autoplayed_input();
    std::vector<double> all, busy;
    all.reserve(input.size());
    const bool background = state.range(0) == 1;
    double frame_thread_ms = 0, process_ms = 0;
    for (auto _ : state) {
        const double thread0 = cpu_ms(CLOCK_THREAD_CPUTIME_ID), process0 = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
        auto world = make_world(background ? "spread-background" : "spread");
        if (background) world->storage().write_in_background();
        all.clear();
        busy.clear();
        double total = 0;
        for (const auto& events : input) {
            for (const runtime::InputEvent& e : events) world->input().queue(e);
            const auto t0 = std::chrono::steady_clock::now();
            world->tick();
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            world->audio().take_started();
            total += us;
            all.push_back(us);
            const Player* flyer = world->first<Player>();
            if (flyer && flyer->active.truthy() && global(*world).jumps.value() > 32) busy.push_back(us);
        }
        state.SetIterationTime(total / 1e6);
        world->storage().wait_for_writes();
        frame_thread_ms += cpu_ms(CLOCK_THREAD_CPUTIME_ID) - thread0;
        process_ms += cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - process0;
    }
    state.counters["frame_thread_cpu_ms"] = frame_thread_ms;
    state.counters["other_threads_cpu_ms"] = process_ms - frame_thread_ms;
    report_spread(state, "", all);
    report_spread(state, "busy_", busy);
}
BENCHMARK(BM_AutoplayedFrameSpread)
    ->ArgName("saves_in_background")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// From nothing to the first frame drawn: the asset manifest, the world and
// start-up scene, the first tick, and its picture through the software renderer.
void BM_StartupToFirstDrawnFrame(benchmark::State& state) {
    for (auto _ : state) {
        const auto manifest = runtime::AssetManifest::load(GYRELLE_ASSETS_DIR);
        runtime::WorldConfig c;
        c.assets = &manifest;
        c.scenes = game_scenes();
        c.data_dir = bench_data_dir("startup");
        c.seed = 5;
        c.log = [](const std::string&) {};
        runtime::World w(std::move(c));
        w.tick();
        runtime::sdl::SoftwareCanvas canvas(480, 800, manifest, [](const std::string&) {});
        canvas.render(w.draw_list());
        benchmark::DoNotOptimize(canvas.pixel(240, 400));
    }
}
BENCHMARK(BM_StartupToFirstDrawnFrame)->Unit(benchmark::kMillisecond);

// Runs the game binary and returns its peak resident memory in bytes and its wall time.
struct ProcessRun {
    double peak_bytes = 0, seconds = 0;
    bool ok = false;
};
ProcessRun run_binary(const std::vector<std::string>& args) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(GYRELLE_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(GYRELLE_BINARY, argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    ProcessRun r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peak_bytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

// The game binary itself, from exec to its first frame drawn and written out.
void BM_ProcessStartupToFirstDrawnFrame(benchmark::State& state) {
    const fs::path dir = bench_data_dir("process-startup");
    const fs::path data = dir / "data", picture = dir / "first.png";  // the game writes no picture among its saves
    fs::create_directories(data);
    for (auto _ : state) {
        const ProcessRun r = run_binary({"--headless", "--frames", "1", "--seed", "5", "--data-dir", data.string(),
                                         "--screenshot", picture.string()});
        if (!r.ok) state.SkipWithError("the game binary failed");
        state.SetIterationTime(r.seconds);
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_ProcessStartupToFirstDrawnFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The resident memory of this process now, in bytes.
double resident_bytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// The most this process has held resident since it started (the kernel's
// high-water mark, VmHWM): unlike samples taken now and then, it misses no
// peak between them.
double peak_resident_bytes() {
    double kib = 0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %lf kB", &kib) == 1) break;
        std::fclose(f);
    }
    return kib * 1024.0;
}

// The bytes the allocator has handed out and not had back, the big blocks
// it maps on its own included: what the program holds, without what the
// allocator keeps in reserve or has lost to fragmentation.
double live_heap_bytes() {
    const struct mallinfo2 m = ::mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

constexpr long kMinute = 3600;                // frames at 60 a second
constexpr long kMemoryFrames = 30 * kMinute;  // half an hour of play
constexpr long kLateFrom = 15 * kMinute;      // past the start-up's caches filling
constexpr long kMemorySampleFrames = 600;

// The least of the values added.
struct Floor {
    double value = 0;
    bool any = false;
    void add(double v) {
        value = any ? std::min(value, v) : v;
        any = true;
    }
};

// Half an hour of autoplayed game, every frame drawn by the software
// renderer at 480 x 800, in a child process of its own: the most it held
// resident at any moment (its high-water mark; what it started with, the
// pages it shares from this process, is reported beside it), and how much it grew
// between two late points, minute 15 and the end, both as resident memory
// and as live heap. By minute 15 the sprite and text caches have filled and
// the allocator has reached its working size, so growth there is a leak; the
// live heap shows one without the allocator's page-level noise. Each point
// is the least seen over the minute before it, so a pause's snapshot held
// at that moment does not count as growth.
void BM_PeakMemory(benchmark::State& state) {
    struct Result {
        double before = 0, peak = 0;
        Floor late_resident, late_heap, end_resident, end_heap;
        long frames_drawn = 0;
        double seconds = 0;
        int ok = 0;
    } r;
    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            Result c;
            c.before = resident_bytes();  // what the child shares from the benchmark process
            // A forked child inherits the benchmark's high-water mark; 5 sets
            // it to what the child holds now.
            if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
                std::fputs("5", refs);
                std::fclose(refs);
            }
            const auto start = std::chrono::steady_clock::now();
            auto world = make_world("peak");
            app::Autoplayer player(*world, 5);
            runtime::sdl::SoftwareCanvas canvas(480, 800, game_assets(), [](const std::string&) {});
            for (long f = 1; f <= kMemoryFrames; ++f) {
                player.play();
                world->tick();
                world->audio().take_started();
                canvas.render(world->draw_list());
                if (f % kMemorySampleFrames == 0) {
                    const double resident = resident_bytes(), heap = live_heap_bytes();
                    if (f > kLateFrom - kMinute && f <= kLateFrom) {
                        c.late_resident.add(resident);
                        c.late_heap.add(heap);
                    }
                    if (f > kMemoryFrames - kMinute) {
                        c.end_resident.add(resident);
                        c.end_heap.add(heap);
                    }
                }
            }
            c.peak = peak_resident_bytes();
            c.frames_drawn = canvas.renderer().stats().frames_drawn;
            c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            c.ok = 1;
            if (::write(fds[1], &c, sizeof c) != static_cast<ssize_t>(sizeof c)) _exit(1);
            _exit(0);
        }
        ::close(fds[1]);
        if (::read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r.ok = 0;
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!r.ok) state.SkipWithError("the session failed");
        state.SetIterationTime(r.seconds);
    }
    constexpr double kMiB = 1024.0 * 1024.0;
    state.counters["frames_drawn"] = static_cast<double>(r.frames_drawn);
    state.counters["peak_MiB"] = r.peak / kMiB;
    state.counters["start_MiB"] = r.before / kMiB;
    state.counters["growth_15_to_30min_MiB"] = (r.end_resident.value - r.late_resident.value) / kMiB;
    state.counters["heap_growth_15_to_30min_MiB"] = (r.end_heap.value - r.late_heap.value) / kMiB;
}
BENCHMARK(BM_PeakMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
