/*
 * Raises a per-thread flag around the progress save and the storage flush, so that code called
 * meanwhile can tell when it runs.
 */
#include "core/way_out.h"

#include "core/global_state.h"
#include "core/progress.h"
#include "runtime/world.h"

namespace app {
namespace {

thread_local bool on_the_way_out = false;

}  // namespace

void save_on_the_way_out(runtime::World& world) {
    on_the_way_out = true;
    gyrelle::save_on_the_way_out(gyrelle::global(world), world.storage());
    world.storage().flush();
    on_the_way_out = false;
}

bool saving_on_the_way_out() {
    return on_the_way_out;
}

}  // namespace app
