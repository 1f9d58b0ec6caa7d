// The progress file as the game reads it at start-up and at every save point:
// whatever the file holds, loading must neither crash nor leave a value the
// game cannot use.

#include <cmath>
#include <cstdlib>

#include "core/global_state.h"
#include "core/identifiers.h"
#include "core/progress.h"
#include "fuzz_support.h"
#include "runtime/storage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::put_file(gyrelle::kProgressFile, data, size);
    runtime::Storage storage(fuzz::data_dir(), fuzz::quiet, [] { return std::time_t{1'700'000'000}; });
    gyrelle::GlobalState g;
    gyrelle::load_progress(g, storage);
    for (const gyrelle::ProgressKey& k : gyrelle::progress_keys())
        if (!std::isfinite(k.field(g).value())) std::abort();  // the reader must never hand out a non-number
    // A save point over whatever was read must succeed and read back the same.
    g.coins += 1;
    gyrelle::save_point(g, storage, {"coins"});
    gyrelle::GlobalState again;
    gyrelle::load_progress(again, storage);
    if (!(again.coins == g.coins) && std::isfinite(g.coins.value())) std::abort();
    return 0;
}
