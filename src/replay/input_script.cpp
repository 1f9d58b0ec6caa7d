#include "replay/input_script.h"

#include <charconv>
#include <cmath>

#include "runtime/file_read.h"
#include "runtime/text_lines.h"

namespace app {
namespace {

using runtime::InputEvent;
using runtime::Key;

bool to_long(const std::string& s, long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool to_double(const std::string& s, double& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

bool to_key(const std::string& s, Key& out) {
    if (s == "up")
        out = Key::up;
    else if (s == "space")
        out = Key::space;
    else if (s == "enter")
        out = Key::enter;
    else if (s == "back")
        out = Key::back;
    else
        return false;
    return true;
}

// Returns an error text, or empty when the line was good.
std::string parse_line(const std::vector<std::string>& w, InputScript& script) {
    long frame = 0;
    if (!to_long(w[0], frame) || frame < 1) return "'" + w[0] + "' is not a frame number of 1 or more";
    if (w.size() < 2) return "an event is missing after the frame number";
    InputEvent e;
    const std::string& verb = w[1];
    if (verb == "down" || verb == "move" || verb == "up") {
        if (w.size() != 4 && w.size() != 5) return "'" + verb + "' takes X and Y (and an optional finger number)";
        if (!to_double(w[2], e.x) || !to_double(w[3], e.y)) return "X and Y must be numbers";
        if (w.size() == 5) {
            long finger = 0;
            if (!to_long(w[4], finger) || finger < 0 || finger >= runtime::Input::kMaxDevices)
                return "the finger number must be 0 to " + std::to_string(runtime::Input::kMaxDevices - 1);
            e.device = static_cast<int>(finger);
        }
        e.type = verb == "down" ? InputEvent::Type::pointer_down
                 : verb == "up" ? InputEvent::Type::pointer_up
                                : InputEvent::Type::pointer_move;
    } else if (verb == "key") {
        if (w.size() != 4) return "'key' takes a key name and down or up";
        if (!to_key(w[2], e.key)) return "unknown key '" + w[2] + "' (up, space, enter or back)";
        if (w[3] != "down" && w[3] != "up") return "a key goes 'down' or 'up', not '" + w[3] + "'";
        e.type = w[3] == "down" ? InputEvent::Type::key_down : InputEvent::Type::key_up;
    } else if (verb == "background") {
        if (w.size() != 2) return "'background' takes nothing more";
        e.type = InputEvent::Type::background;
    } else if (verb == "display") {
        std::pair<int, int> size;
        if (w.size() != 3 || !parse_display_size(w[2], size)) return "'display' takes the new size as WxH";
        e.type = InputEvent::Type::display;
        e.x = size.first;
        e.y = size.second;
    } else {
        return "unknown event '" + verb + "' (down, move, up, key, background or display)";
    }
    script.by_frame[frame].push_back(e);
    return {};
}

}  // namespace

const std::vector<runtime::InputEvent>* InputScript::at(long frame) const {
    auto it = by_frame.find(frame);
    return it == by_frame.end() ? nullptr : &it->second;
}

ScriptResult parse_input_script(const std::string& text) {
    ScriptResult r;
    int number = 0;
    for (const std::string_view line : runtime::text_lines(text)) {
        ++number;
        const std::vector<std::string> w = runtime::text_words(line.substr(0, line.find('#')));
        if (w.empty()) continue;
        if (std::string err = parse_line(w, r.script); !err.empty()) {
            r.error = "line " + std::to_string(number) + ": " + err;
            return r;
        }
    }
    return r;
}

std::optional<std::string> read_script_file(const std::filesystem::path& file, const char* what, std::string& error) {
    runtime::FileRead read = runtime::read_regular_file(file, kMaxScriptBytes);
    if (read.text) return std::move(read.text);
    error = std::string("cannot read ") + what + " " + file.string() + ": " +
            (read.found ? read.problem : std::string("there is no such file"));
    return std::nullopt;
}

ScriptResult load_input_script(const std::filesystem::path& file) {
    ScriptResult r;
    const std::optional<std::string> text = read_script_file(file, "the input script", r.error);
    if (!text) {
        r.unreadable = true;
        return r;
    }
    r = parse_input_script(*text);
    if (!r.error.empty()) r.error = file.string() + ", " + r.error;
    return r;
}

bool parse_display_size(const std::string& text, std::pair<int, int>& out) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    long w = 0, h = 0;
    if (!to_long(text.substr(0, x), w) || !to_long(text.substr(x + 1), h)) return false;
    if (w < 1 || h < 1 || w > 16384 || h > 16384) return false;
    out = {static_cast<int>(w), static_cast<int>(h)};
    return true;
}

}  // namespace app
