// A long autoplayed run drawn by the screenshot canvas holds no more memory
// than a short one: nothing the game frees (a pause's snapshot, the sounds
// it started) piles up in the renderer or the harness. Peak resident sizes
// of the game binary, measured by the system; the figures are printed.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The peak resident size of one run of the game, in MiB; negative when it failed.
double peak_mib(const std::vector<std::string>& args) {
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
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

TEST(PeakMemory, DoesNotGrowWithTheLengthOfARun) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer holds freed memory back on purpose";
#endif
    const fs::path dir = fs::path(::testing::TempDir()) / ("gyrelle-peak-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    double peak[2] = {0, 0};
    const long frames[2] = {10000, 50000};
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(frames[i]);
        peak[i] = peak_mib({"--headless", "--autoplay", "--seed", "5", "--frames", n, "--data-dir",
                            (dir / ("data" + n)).string(), "--screenshot", (dir / ("last" + n + ".png")).string(),
                            "--dump", (dir / ("dump" + n + ".jsonl")).string(), "--dump-at", "end"});
        ASSERT_GT(peak[i], 0) << "the run of " << n << " frames failed";
    }
    std::printf("peak resident memory: %.1f MiB after %ld frames, %.1f MiB after %ld\n", peak[0], frames[0], peak[1],
                frames[1]);
    ::testing::Test::RecordProperty("peak_mib_short", std::to_string(peak[0]));
    ::testing::Test::RecordProperty("peak_mib_long", std::to_string(peak[1]));
    // Five times the frames: before snapshots were let go it grew by about 11 MiB here.
    EXPECT_LT(peak[1] - peak[0], 3.0);
    fs::remove_all(dir);
}

}  // namespace
