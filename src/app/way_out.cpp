#include "app/way_out.h"

#include "core/global_state.h"
#include "core/progress.h"
#include "platform/world.h"

namespace app {

void save_on_the_way_out(platform::World& world) {
    gyrelle::save_on_the_way_out(gyrelle::global(), world.storage());
    world.storage().flush();
}

}  // namespace app
