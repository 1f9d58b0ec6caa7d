// The input-script reader: any text either reads or names its faulty line,
// and every event it reads is one the input phase can take.

#include <cmath>
#include <cstdlib>
#include <string>

#include "replay/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const app::ScriptResult r = app::parse_input_script(text);
    if (!r.error.empty()) {
        if (r.error.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    for (const auto& [frame, events] : r.script.by_frame) {
        if (frame < 1) std::abort();
        for (const auto& e : events)
            if (!std::isfinite(e.x) || !std::isfinite(e.y) || e.device < 0 || e.device >= runtime::Input::kMaxDevices)
                std::abort();
    }
    return 0;
}
