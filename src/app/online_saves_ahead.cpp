#include "app/online_saves_ahead.h"

#include "app/way_out.h"

namespace app {

void note_saves_ahead(platform::World& world, OnlineServices& online, const PostedServices& posted,
                      ReplayWriter& replay) {
    world.storage().set_commit_hook(
        [&world, &online, &posted, &replay](const std::vector<platform::FileWrite>& writes) {
            if (!replay.sync()) return std::string("the session's replay cannot be put on the disk");
            return online.saves_ahead(world.frame(), posted.scores(), saving_on_the_way_out(), writes);
        });
}

}  // namespace app
