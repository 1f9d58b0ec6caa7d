// The game's window as the desktop sees it, on a real X server (Xvfb): its
// class and icon, and its size kept on a small screen. And the game asked
// for a window where there is no display at all. The X tests are skipped
// where Xvfb or the X utilities (xwininfo, xprop) are missing.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "binary_runner.h"

namespace gyrelle::testing {
namespace {

namespace fs = std::filesystem;

bool have(const char* command) {
    return std::system((std::string("command -v ") + command + " > /dev/null 2>&1").c_str()) == 0;
}

std::string output_of(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    pclose(p);
    return out;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// An X server of its own on a free display, WxH pixels, for as long as it lives.
class Xvfb {
public:
    explicit Xvfb(const std::string& size) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = size + "x24";
            // Without -noreset the server starts afresh whenever its last
            // client leaves (each xwininfo, a game that ends), and a game
            // that connects meanwhile finds no display.
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(fds[1]);
        // The server writes its display number once it takes connections.
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~Xvfb() { stop(pid_); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    [[nodiscard]] const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

struct XWindow {
    std::string id;
    int w = 0, h = 0, x = 0, y = 0;
};

// The game started on `display`, until the test ends.
class GameOn {
public:
    GameOn(const std::string& display, const std::string& args, const fs::path& dir)
        : display_(display), log_(dir / "log") {
        const std::string cmd = "DISPLAY=" + display + " exec " + GYRELLE_BINARY + " --mute --data-dir " +
                                (dir / "data").string() + " " + args + " > " + log_.string() + " 2>&1";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~GameOn() { stop(pid_); }
    GameOn(const GameOn&) = delete;
    GameOn& operator=(const GameOn&) = delete;

    // The game's top-level window once it has been mapped and has stayed, as
    // xwininfo tells it. SDL may make the window again when it settles on a
    // renderer, so one seen once may be gone a moment later.
    std::optional<XWindow> window() const {
        const std::regex line(R"re((0x[0-9a-f]+) "Gyrelle": \([^)]*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))re");
        // A debug build on a busy machine (a CI runner's two cores shared by
        // the whole suite) may take many seconds to show its first frame.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        std::optional<XWindow> seen;
        int same = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string tree = output_of("DISPLAY=" + display_ + " xwininfo -root -tree 2>/dev/null");
            std::smatch m;
            if (std::regex_search(tree, m, line)) {
                const XWindow w{m[1], std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])};
                same = seen && seen->id == w.id && seen->w == w.w && seen->h == w.h ? same + 1 : 0;
                seen = w;
                if (same == 5) return seen;
            } else {
                seen.reset();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }
    std::string xprop(const XWindow& w, const std::string& names) const {
        return output_of("DISPLAY=" + display_ + " xprop -id " + w.id + " " + names + " 2>&1");
    }

    // What the game said, for a test that found no window.
    [[nodiscard]] std::string log() const {
        std::ifstream in(log_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::string display_;
    fs::path log_;
    pid_t pid_ = -1;
};

class DesktopWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have("Xvfb") || !have("xwininfo") || !have("xprop"))
            GTEST_SKIP() << "Xvfb, xwininfo or xprop is missing (scripts/ensure-deps.sh test)";
    }
    ScratchDir dir{"gyrelle-window", ::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(DesktopWindow, CarriesTheDesktopEntrysClassAndTheGamesIcon) {
    const Xvfb x("800x600");
    ASSERT_FALSE(x.display().empty());
    const GameOn game(x.display(), "", dir);
    const std::optional<XWindow> w = game.window();
    ASSERT_TRUE(w) << "no window appeared: " << game.log();
    const std::string props = game.xprop(*w, "WM_CLASS _NET_WM_ICON");
    EXPECT_NE(props.find(R"(WM_CLASS(STRING) = "game.gyrelle.Gyrelle", "game.gyrelle.Gyrelle")"), std::string::npos)
        << props.substr(0, 300);
    EXPECT_NE(props.find("_NET_WM_ICON(CARDINAL) = \tIcon (128 x 128)"), std::string::npos) << props.substr(0, 300);
}

// The asked scale where it fits; the largest that fits where it does not,
// keeping the play area's shape, all of it on the screen.
TEST_F(DesktopWindow, IsNeverLargerThanTheScreen) {
    const Xvfb x("800x600");
    ASSERT_FALSE(x.display().empty());
    struct Case {
        const char* scale;
        int w, h;
    };
    for (const Case& c : {Case{"0.5", 240, 400}, Case{"2", 360, 600}}) {
        const GameOn game(x.display(), std::string("--scale ") + c.scale, dir);
        const std::optional<XWindow> w = game.window();
        ASSERT_TRUE(w) << "no window appeared at scale " << c.scale << ": " << game.log();
        EXPECT_EQ(w->w, c.w) << c.scale;
        EXPECT_EQ(w->h, c.h) << c.scale;
        EXPECT_GE(w->x, 0) << c.scale;
        EXPECT_GE(w->y, 0) << c.scale;
        EXPECT_LE(w->x + w->w, 800) << c.scale;
        EXPECT_LE(w->y + w->h, 600) << c.scale;
    }
}

// Not a game that runs unseen until killed: one line that says why, and
// nothing of the player's touched.
TEST(NoDisplay, AWindowAskedForWithoutADisplayEndsWithOneLine) {
    const ScratchDir dir("gyrelle-window", "none");
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(GYRELLE_BINARY) +
                            " --mute --data-dir " + (dir / "data").string() + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    const int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_EQ(out,
              "gyrelle: no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set "
              "(--headless runs the game without a window)\n");
    EXPECT_FALSE(fs::exists(dir / "data"));
}

}  // namespace
}  // namespace gyrelle::testing
