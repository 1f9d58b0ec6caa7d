#pragma once
// Cutting a recorded session short, the same for the game and the server:
// the part of a replay up to a frame is itself a replay, the run as far as
// that frame, so a session still being played can go up a part at a time.

#include <cstdlib>
#include <string>

#include "runtime/text_lines.h"

namespace app::online {

// The lines that close a replay (its last frame, whether it saved on the
// way out): a part cut from it ends as it is cut, and names the session as
// every other part of it does.
inline bool is_closing_line(const std::string& line) {
    return line.rfind("# frames", 0) == 0 || line.rfind("# saved-on-exit", 0) == 0;
}

// The replay's header and the events of frames up to `frame`, then its `# frames` line.
inline std::string cut_replay_at(const std::string& replay, long frame) {
    std::string out;
    for (const std::string_view view : runtime::text_lines(replay)) {
        const std::string line(view);
        if (is_closing_line(line)) continue;
        if (!line.empty() && line[0] != '#') {
            char* end = nullptr;
            const long at = std::strtol(line.c_str(), &end, 10);
            if (end == line.c_str() || at > frame) continue;
        }
        out += line + '\n';
    }
    return out + "# frames " + std::to_string(frame) + '\n';
}

// What came after `frame`: the events of later frames and the closing
// lines, without the header. With the part up to `frame` (which ends with
// `# frames frame`, left out) it makes the whole again.
inline std::string replay_after(const std::string& replay, long frame) {
    std::string out;
    for (const std::string_view view : runtime::text_lines(replay)) {
        const std::string line(view);
        if (is_closing_line(line)) {
            out += line + '\n';
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        char* end = nullptr;
        const long at = std::strtol(line.c_str(), &end, 10);
        if (end != line.c_str() && at > frame) out += line + '\n';
    }
    return out;
}

// The part up to `frame` (as cut_replay_at makes it) carried on by what
// came after it (as replay_after makes it); "" when `after` holds anything
// but events of later frames and closing lines.
inline std::string carried_on(const std::string& part, long frame, const std::string& after) {
    std::string head = part;
    const std::string closing = "# frames " + std::to_string(frame) + "\n";
    if (head.size() < closing.size() || head.compare(head.size() - closing.size(), closing.size(), closing) != 0)
        return "";
    head.erase(head.size() - closing.size());
    for (const std::string_view view : runtime::text_lines(after)) {
        const std::string line(view);
        if (is_closing_line(line)) continue;
        char* end = nullptr;
        const long at = line.empty() ? 0 : std::strtol(line.c_str(), &end, 10);
        if (line.empty() || line[0] == '#' || end == line.c_str() || at <= frame) return "";
    }
    return head + after;
}

// The lines saying what the session started from (every '#' line before
// the first event, `# frames` aside): equal for every part of one session.
inline std::string replay_start_lines(const std::string& replay) {
    std::string out;
    for (const std::string_view view : runtime::text_lines(replay)) {
        const std::string line(view);
        if (!line.empty() && line[0] != '#') break;
        if (is_closing_line(line)) continue;
        out += line + '\n';
    }
    return out;
}

}  // namespace app::online
