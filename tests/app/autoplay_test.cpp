// The autoplayer's plans, played on the game binary.

#include <gtest/gtest.h>

#include "binary_runner.h"

namespace gyrelle::testing {
namespace {

// The pause controller's `pause` field at every frame of the dump (-1: none).
std::vector<double> pause_by_frame(const std::vector<nlohmann::json>& dump) {
    std::vector<double> pause;
    for (const auto& line : dump) {
        double p = -1;
        for (const auto& e : line["entities"])
            if (e["kind"] == "pause_button") p = e["fields"]["pause"].get<double>();
        pause.push_back(p);
    }
    return pause;
}

// A pause asked for soon after the run starts waits for the tutorial to go;
// it must still be resumed, whatever comes after it in the plan.
TEST(AutoplayPlan, APauseSoonAfterTheStartIsResumed) {
    std::string frames = "end";  // every 5th frame: the pause lasts a second
    for (int f = 5; f < 600; f += 5) frames += "," + std::to_string(f);
    for (const char* plan :
         {"plane,fly:20,pause,fly:20", "plane,pause:back,fly:20", "plane,fly:20,pause:background,fly:20"}) {
        ScratchDir dir("gyrelle-autoplay", "pause");
        const BinaryResult r =
            run_binary("--headless --seed 3 --frames 600 --autoplay-plan " + std::string(plan) + " --data-dir " +
                       (dir / "data").string() + " --dump " + (dir / "out.jsonl").string() + " --dump-at " + frames);
        ASSERT_EQ(r.code, 0) << plan << ": " << r.output;
        const std::vector<double> pause = pause_by_frame(read_dump(dir / "out.jsonl"));
        ASSERT_FALSE(pause.empty());
        const auto first = std::find(pause.begin(), pause.end(), 1.0);
        ASSERT_NE(first, pause.end()) << plan << ": the game never paused";
        EXPECT_NE(std::find(first, pause.end(), 0.0), pause.end()) << plan << ": the pause was never resumed";
        EXPECT_NE(pause.back(), 1.0) << plan << ": still paused at the end";
    }
}

}  // namespace
}  // namespace gyrelle::testing
