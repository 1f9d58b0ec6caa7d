// Saves the progress, settings and daily-bonus files over and over, through
// the game's own writers, each time with a counter one higher, and reports
// every completed save on stdout. The kill test ends it with SIGKILL at
// random moments and checks that no completed save was lost.
//
//     storage_fault_helper DATA_DIR
//
// Output, one line per event, each written with a single write(2) so that a
// kill never leaves half a line: "ready P S D" with the values it found,
// then "p N", "s N" and "d N" after each completed save.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/global_state.h"
#include "core/identifiers.h"
#include "core/progress.h"
#include "core/settings.h"
#include "runtime/ini_file.h"
#include "runtime/storage.h"

namespace {

void say(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(3);
}

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: storage_fault_helper DATA_DIR\n");
        return 2;
    }
    runtime::Storage storage(argv[1], [](const std::string& line) { std::fprintf(stderr, "log: %s\n", line.c_str()); });
    gyrelle::GlobalState g;
    gyrelle::load_progress(g, storage);
    double audio = 0, last_date = 0;
    {
        runtime::IniFile settings(storage, gyrelle::kSettingsFile, "settings");
        audio = settings.read_real("settings", "audio", 0);
        runtime::IniFile daily(storage, gyrelle::kDailyFile, "daily");
        last_date = daily.read_real("daily", "last_date", 0);
    }
    say("ready " + number(g.coins.value()) + " " + number(audio) + " " + number(last_date));
    for (;;) {
        g.coins += 1;
        gyrelle::save_point(g, storage, {"coins"});
        say("p " + number(g.coins.value()));

        audio += 1;
        gyrelle::write_setting(storage, "audio", audio);
        say("s " + number(audio));

        last_date += 1;
        {
            runtime::IniFile daily(storage, gyrelle::kDailyFile, "daily");
            daily.write_real("daily", "last_date", last_date);
            daily.close();
        }
        say("d " + number(last_date));
    }
}
