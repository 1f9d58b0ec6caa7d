#include <gtest/gtest.h>

#include "../game/game_fixture.h"
#include "core/global_state.h"
#include "harness/state_dump.h"

namespace {

using nlohmann::json;

class StatePeek : public gyrelle::testing::GameTest {};

// A driver polling the page reads this instead of the whole dump: it must
// see what the dump shows of the kinds it names, and nothing else.
TEST_F(StatePeek, ShowsTheKindsAskedForAsTheDumpDoes) {
    auto& w = start_game();
    for (int i = 0; i < 90; ++i) w.tick();
    const std::vector<std::string> kinds = {"player", "pause_button", "no_such_kind"};
    const json peek = app::peek_state(w, kinds);
    const json whole = app::dump_state(w, [] { return json::object(); });

    json expected = json::array();
    for (const json& e : whole["entities"])
        if (std::find(kinds.begin(), kinds.end(), e["kind"].get<std::string>()) != kinds.end()) expected.push_back(e);
    ASSERT_GE(expected.size(), 2u) << "the game scene has a flyer and a pause button";
    EXPECT_EQ(peek["entities"], expected);
    for (const char* key : {"frame", "scene", "view", "port"}) EXPECT_EQ(peek[key], whole[key]) << key;
    EXPECT_EQ(app::peek_state(w, {})["entities"], json::array());
}

}  // namespace
