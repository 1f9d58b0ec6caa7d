// The settings and daily-bonus files: any bytes must read safely, and a
// rewrite must keep what the file held and read back what was written.

#include <cmath>
#include <cstdlib>

#include "fuzz_support.h"
#include "runtime/ini_file.h"
#include "runtime/storage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::put_file("gyrelle.data", data, size);
    runtime::Storage storage(fuzz::data_dir(), fuzz::quiet, [] { return std::time_t{1'700'000'000}; });
    double audio = 0;
    {
        runtime::IniFile ini(storage, "gyrelle.data", "settings");  // as the game opens it
        audio = ini.read_real("settings", "audio", 1);
        const double date = ini.read_real("daily", "last_date", -1);
        if (!std::isfinite(audio) || !std::isfinite(date)) std::abort();
        ini.write_real("settings", "music", 0);
    }
    runtime::IniFile reread(storage, "gyrelle.data", "settings");
    if (reread.read_real("settings", "music", 1) != 0) std::abort();
    if (reread.read_real("settings", "audio", 1) != audio) std::abort();
    return 0;
}
