#include <gtest/gtest.h>

#include "app/world_board_overlay.h"

namespace app {
namespace {

TEST(WorldStatusLine, SaysPlainlyWhenOfflineOrStillChecking) {
    struct Case {
        bool fetched, reachable;
        int checking;
        std::string line;
    };
    const Case cases[] = {
        {false, false, 0, "Offline: the world's tables are out of reach"},
        {true, false, 2, "Offline: these are the last tables seen"},
        {true, true, 1, "Your latest score is still being checked"},
        {true, true, 3, "3 of your uploads are still being checked"},
        {true, true, 0, ""},
    };
    EXPECT_EQ(world_status_line(WorldBoards{}), "") << "nothing is said before the first answer";
    for (const Case& c : cases) {
        WorldBoards w;
        w.tried = true;
        w.fetched = c.fetched;
        w.reachable = c.reachable;
        w.checking = c.checking;
        EXPECT_EQ(world_status_line(w), c.line);
    }
}

}  // namespace
}  // namespace app
