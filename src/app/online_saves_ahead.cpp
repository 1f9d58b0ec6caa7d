#include "app/online_saves_ahead.h"

#include "core/way_out.h"

namespace app {

void note_saves_ahead(runtime::World& world, OnlineServices& online, const PostedServices& posted,
                      ReplayWriter& replay) {
    // What the session is at is taken at the commit; the syncing and the
    // note may come a little later, on the save writer's thread.
    world.storage().set_commit_hook([&world, &online, &posted, &replay]() -> runtime::BeforeWrites {
        return [&online, sync = replay.sync_later(), frame = world.frame(), scores = posted.scores(),
                on_the_way_out = saving_on_the_way_out()](const std::vector<runtime::FileWrite>& writes) {
            if (!sync()) return std::string("the session's replay cannot be put on the disk");
            return online.saves_ahead(frame, scores, on_the_way_out, writes);
        };
    });
}

}  // namespace app
