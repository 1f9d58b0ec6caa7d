// The replay reader: any text either reads or is refused with a reason, and
// a replay that reads writes back to a header that reads the same.

#include <cstdlib>
#include <string>

#include "replay/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const app::ReplayResult r = app::parse_replay(text);
    if (!r.error.empty()) return 0;
    const app::ReplayHeader& h = r.replay.header;
    const app::ReplayResult again = app::parse_replay(app::format_header(h));
    if (!again.error.empty()) std::abort();
    const app::ReplayHeader& h2 = again.replay.header;
    if (h2.seed != h.seed || h2.android != h.android || h2.display != h.display || h2.player != h.player ||
        h2.files.size() != h.files.size())
        std::abort();
    for (std::size_t i = 0; i < h.files.size(); ++i)
        if (h2.files[i].name != h.files[i].name || h2.files[i].bytes != h.files[i].bytes) std::abort();
    return 0;
}
