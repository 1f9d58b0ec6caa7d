#include "app/options.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "replay/input_script.h"
#include "runtime/clock.h"

namespace app {
namespace {

template <class T>
bool parse_number(const std::string& s, T& out) {
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool parse_frame_list(const std::string& s, DumpFrames& out) {
    std::size_t start = 0;
    while (start <= s.size()) {
        const std::size_t comma = s.find(',', start);
        const std::string item = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        long f = 0;
        if (item == "every")
            out.every = true;
        else if (item == "end")
            out.end = true;
        else if (parse_number(item, f) && f >= 1)
            out.frames.push_back(f);
        else
            return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

}  // namespace

std::string usage_text() {
    return R"(Usage: gyrelle [options]

Play:
  --fullscreen            start in fullscreen (F11 toggles)
  --windowed              start in a window (the default)
  --scale K               window size as K times the 480 x 800 play area
  --mute                  no sound, no audio device

Headless runs (no window, no audio device, as fast as possible):
  --headless              run without a window
  --frames N              stop after frame N (headless: default 600)
  --input FILE            scripted input, one event a line:
                            F down|move|up X Y [FINGER]   (FINGER 0-4, default 0)
                            F key up|space|enter|back down|up
                            F background
                            F display WxH   (the display turned or resized)
                          (frames count from 1; '#' starts a comment;
                          docs/HARNESS.md has the whole format)
  --dump FILE             write the state as one JSON object a line
  --dump-at LIST          frames to dump: numbers separated by commas, 'end', 'every'
  --screenshot FILE       write a PNG of a frame as the player sees it
  --screenshot-at N       the frame to capture (default: the last)

Recording and playing back:
  --record FILE           write the run (seed, clock, platform, the saves it
                            started from, every input event) as a replay;
                            the file is also a valid --input script
  --replay FILE           play a recorded run back, in a fresh data folder
                            (or an empty --data-dir); with --headless it runs
                            to the recorded end unless --frames says otherwise
  --autoplay              let the built-in player play (it acts only by input)
  --autoplay-plan LIST    what it sets out to do, e.g. bonus,buy,bird,continue,pause
                            (see docs/HARNESS.md); implies --autoplay

Both:
  --seed N                fix the random generator's seed
  --data-dir DIR          the per-user data folder: progress, settings, the daily-bonus
                            date and the local game services' files live there
                            (default: $XDG_DATA_HOME/gyrelle or ~/.local/share/gyrelle)
  --now YYYY-MM-DDTHH:MM:SS   fix the start of the clock (it then advances with the frames)
  --os desktop|android    the platform to behave as
  --display WxH           the display size, e.g. 540x960
  --assets DIR            where the game's assets are
  --services-url URL      play with the online game services at URL (default: the
                            release's services_url; empty keeps the local ones)
  --ticket TICKET         with --record: start the recording from a session ticket of
                            the online services (its seed and its clock), so that it can
                            go up to them
  --help                  show this text
  --version               show the version
)";
}

ParseResult parse_options(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                r.error = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        auto bad = [&](const std::string& v, const std::string& what) {
            r.error = "option " + a + ": '" + v + "' is not " + what;
            return r;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--windowed") {
            o.fullscreen = false;
        } else if (a == "--mute") {
            o.mute = true;
        } else if (a == "--frames") {
            long n = 0;
            if (!value(v)) return r;
            if (!parse_number(v, n) || n < 1) return bad(v, "a frame count of 1 or more");
            o.frames = n;
        } else if (a == "--input") {
            if (!value(v)) return r;
            o.input = v;
        } else if (a == "--dump") {
            if (!value(v)) return r;
            o.dump = v;
        } else if (a == "--dump-at") {
            if (!value(v)) return r;
            if (!parse_frame_list(v, o.dump_at)) return bad(v, "a list of frame numbers, 'end' or 'every'");
        } else if (a == "--screenshot") {
            if (!value(v)) return r;
            o.screenshot = v;
        } else if (a == "--screenshot-at") {
            long n = 0;
            if (!value(v)) return r;
            if (!parse_number(v, n) || n < 1) return bad(v, "a frame number of 1 or more");
            o.screenshot_at = n;
        } else if (a == "--seed") {
            std::uint64_t n = 0;
            if (!value(v)) return r;
            if (!parse_number(v, n)) return bad(v, "a whole number of 0 or more");
            o.seed = n;
        } else if (a == "--data-dir") {
            if (!value(v)) return r;
            if (v.empty()) return bad(v, "a folder");
            o.data_dir = v;
        } else if (a == "--assets") {
            if (!value(v)) return r;
            o.assets = v;
        } else if (a == "--ticket") {
            if (!value(v)) return r;
            o.ticket = v;
        } else if (a == "--now") {
            if (!value(v)) return r;
            o.now = runtime::Clock::parse_iso(v);
            if (!o.now) return bad(v, "a date and time as YYYY-MM-DDTHH:MM:SS");
        } else if (a == "--os") {
            if (!value(v)) return r;
            if (v != "desktop" && v != "android") return bad(v, "'desktop' or 'android'");
            o.android = v == "android";
            o.os_given = true;
        } else if (a == "--display") {
            std::pair<int, int> size;
            if (!value(v)) return r;
            if (!parse_display_size(v, size)) return bad(v, "a size as WxH, e.g. 540x960");
            o.display = size;
        } else if (a == "--scale") {
            double k = 0;
            if (!value(v)) return r;
            if (!parse_number(v, k) || !(k > 0.1 && k <= 8)) return bad(v, "a scale between 0.1 and 8");
            o.scale = k;
        } else if (a == "--record") {
            if (!value(v)) return r;
            if (v.empty()) return bad(v, "a file");
            o.record = v;
        } else if (a == "--replay") {
            if (!value(v)) return r;
            if (v.empty()) return bad(v, "a file");
            o.replay = v;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--autoplay-plan") {
            if (!value(v)) return r;
            o.autoplay = true;
            o.autoplay_plan = v;
        } else if (a == "--services-url") {
            if (!value(v)) return r;
            if (!v.empty() && v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0)
                return bad(v, "an http:// or https:// address");
            o.services_url = v;
        } else {
            r.error = "unknown option '" + a + "' (see --help)";
            return r;
        }
    }
    if (!o.headless) {
        for (const auto* opt : {&o.input, &o.dump, &o.screenshot})
            if (!opt->empty()) {
                r.error = "--input, --dump and --screenshot need --headless";
                return r;
            }
    }
    if (!o.ticket.empty()) {
        const char* problem = o.record.empty() ? "--ticket starts a recording: give --record FILE too"
                              : o.seed         ? "--ticket brings the session's seed: leave out --seed"
                                               : nullptr;
        if (problem) {
            r.error = problem;
            return r;
        }
    }
    if (!o.replay.empty()) {
        // The recording fixes everything the run started from.
        const char* clash = !o.input.empty()    ? "--input"
                            : o.autoplay        ? "--autoplay"
                            : !o.record.empty() ? "--record"
                            : o.seed            ? "--seed"
                            : o.now             ? "--now"
                            : o.os_given        ? "--os"
                            : o.display         ? "--display"
                                                : nullptr;
        if (clash) {
            r.error = std::string("--replay cannot be combined with ") + clash + ": the replay brings its own";
            return r;
        }
    }
    if (o.autoplay && !o.input.empty()) {
        r.error = "--autoplay and --input both want to give the input; choose one";
        return r;
    }
    if (!o.dump.empty() && o.dump_at.frames.empty() && !o.dump_at.every && !o.dump_at.end) o.dump_at.end = true;
    return r;
}

}  // namespace app
