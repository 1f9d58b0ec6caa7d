// The process killed at random moments while it saves: whatever instant the
// kill lands on, each file still holds its last completed save (or the one
// under way), and loading it takes no recovery.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/global_state.h"
#include "core/identifiers.h"
#include "core/progress.h"
#include "runtime/ini_file.h"
#include "runtime/random.h"
#include "runtime/storage.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKills = 400;

struct Child {
    pid_t pid = -1;
    int out = -1;  // its stdout
};

Child spawn(const fs::path& dir) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl(GYRELLE_FAULT_HELPER, GYRELLE_FAULT_HELPER, dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

// Reads until `line_end` count of newlines arrived (or the pipe closed).
bool read_until_lines(int fd, std::string& text, int lines) {
    char buf[4096];
    while (std::count(text.begin(), text.end(), '\n') < lines) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        text.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

void read_rest(int fd, std::string& text) {
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
}

// The last completed value of each file, as the helper reported them.
struct Completed {
    double progress = 0, settings = 0, daily = 0;
};

Completed parse_report(const std::string& text) {
    Completed c;
    std::istringstream in(text);
    std::string tag;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        words >> tag;
        if (tag == "ready") words >> c.progress >> c.settings >> c.daily;
        if (tag == "p") words >> c.progress;
        if (tag == "s") words >> c.settings;
        if (tag == "d") words >> c.daily;
    }
    return c;
}

TEST(KillDuringSave, NoCompletedSaveIsEverLost) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("gyrelle-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    runtime::Random random(20240611);
    int kills_after_a_save = 0;
    double micros_per_save = 1000;  // learnt as the kills go, so slow builds are hit mid-save too

    for (int kill = 1; kill <= kKills; ++kill) {
        Child child = spawn(dir);
        ASSERT_GT(child.pid, 0);
        std::string report;
        ASSERT_TRUE(read_until_lines(child.out, report, 1)) << "the helper did not start: " << report;
        // Mostly within the first few saves, sometimes many saves in.
        const double span = micros_per_save * (kill % 5 == 0 ? 30 : 4);
        const auto delay = std::chrono::microseconds(random.irandom_range(0, static_cast<std::int64_t>(span)));
        const auto started = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(delay);
        ::kill(child.pid, SIGKILL);
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        read_rest(child.out, report);
        ::close(child.out);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the helper ended by itself: " << report;
        const Completed done = parse_report(report);
        const auto saves = std::count(report.begin(), report.end(), '\n') - 1;
        if (saves > 0) {
            ++kills_after_a_save;
            const double elapsed =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();
            micros_per_save = 0.8 * micros_per_save + 0.2 * (elapsed / static_cast<double>(saves));
        }

        std::vector<std::string> log;
        runtime::Storage storage(dir, [&](const std::string& line) { log.push_back(line); });
        gyrelle::GlobalState g;
        gyrelle::load_progress(g, storage);
        runtime::IniFile settings(storage, gyrelle::kSettingsFile, "settings");
        runtime::IniFile daily(storage, gyrelle::kDailyFile, "daily");
        const double audio = settings.read_real("settings", "audio", 0);
        const double last_date = daily.read_real("daily", "last_date", 0);

        const std::string where = "kill " + std::to_string(kill) + " after " + std::to_string(delay.count()) +
                                  " us; the helper said:\n" + report;
        // The save under way at the kill may or may not have landed; nothing older may come back.
        for (const auto& [file, found, completed] :
             {std::tuple{"progress", g.coins.value(), done.progress}, std::tuple{"settings", audio, done.settings},
              std::tuple{"daily", last_date, done.daily}}) {
            EXPECT_TRUE(found == completed || found == completed + 1)
                << file << " holds " << found << ", the last completed save " << completed << "; " << where;
        }
        EXPECT_TRUE(log.empty()) << "loading needed a recovery: " << log.front() << "; " << where;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(kills_after_a_save, kKills / 2) << "most kills should land after some saves, among the next ones";
    fs::remove_all(dir);
}

}  // namespace
