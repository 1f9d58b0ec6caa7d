// The game's window as a player runs it, autoplayed under Xvfb (a display
// without a graphics card, so SDL's software renderer draws): the CPU the
// game takes, and the X server beside it, as a share of one core, and how
// many pictures a second the window showed. Skipped where Xvfb is missing.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr double kWarmUpSeconds = 3, kMeasuredSeconds = 10;

bool have_xvfb() {
    return std::system("command -v Xvfb > /dev/null 2>&1") == 0;
}

// User and system CPU of a process so far, in seconds.
double cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i) fields >> skip;  // state ... cmajflt
    double utime = 0, stime = 0;
    fields >> utime >> stime;
    return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& output) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::FILE* out = std::fopen(output.c_str(), "w");
        if (out) {
            ::dup2(::fileno(out), 1);
            ::dup2(::fileno(out), 2);
        }
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// "window: N pictures in S s, R a second" from the game's log.
double pictures_per_second(const fs::path& log) {
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        if (const std::size_t at = line.find(" s, ");
            line.find("pictures in") != std::string::npos && at != std::string::npos)
            return std::strtod(line.c_str() + at + 4, nullptr);
    return 0;
}

void BM_WindowUnderXvfb(benchmark::State& state) {
    if (!have_xvfb()) {
        state.SkipWithError("Xvfb is not installed");
        return;
    }
    const fs::path dir = fs::temp_directory_path() / ("gyrelle-window-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string display = ":" + std::to_string(90 + ::getpid() % 9);
    double game_share = 0, x_share = 0, pictures = 0;
    for (auto _ : state) {
        const pid_t x =
            spawn({"Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {}, dir / "xvfb.log");
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const pid_t game = spawn({GYRELLE_BINARY, "--autoplay", "--mute", "--data-dir", (dir / "data").string()},
                                 {"DISPLAY=" + display}, dir / "game.log");
        std::this_thread::sleep_for(std::chrono::duration<double>(kWarmUpSeconds));
        const double g0 = cpu_seconds(game), x0 = cpu_seconds(x);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(kMeasuredSeconds));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        game_share = (cpu_seconds(game) - g0) / wall;
        x_share = (cpu_seconds(x) - x0) / wall;
        stop(game);
        stop(x);
        pictures = pictures_per_second(dir / "game.log");
        state.SetIterationTime(wall);
    }
    state.counters["game_cpu_percent_of_a_core"] = 100 * game_share;
    state.counters["xvfb_cpu_percent_of_a_core"] = 100 * x_share;
    state.counters["pictures_per_second"] = pictures;
    fs::remove_all(dir);
}
BENCHMARK(BM_WindowUnderXvfb)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
