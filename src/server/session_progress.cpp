/*
 * Ties the uploaded parts of one session together by digest: the start lines name the session, and
 * the text cut at a frame shows whether a later part repeats what was verified.
 */
#include "server/session_progress.h"

#include <charconv>
#include <sstream>

#include "replay/replay_cut.h"
#include "server/secret_hash.h"

namespace server {

std::string session_key(const std::string& replay) {
    // A text without a header is no session's part (its re-run refuses it as unreadable).
    const std::string start = app::online::replay_start_lines(replay);
    return start.empty() ? "" : sha256_hex(start);
}

std::string part_digest(const std::string& replay, long frames) {
    return sha256_hex(app::online::cut_replay_at(replay, frames));
}

long replay_frames(const std::string& replay) {
    std::istringstream in(replay);
    long frames = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("# frames ", 0) == 0) {
            // 9 is the length of "# frames ". Of several such lines the last readable number
            // stands, as from_chars leaves frames alone when it fails.
            const char* at = line.data() + 9;
            std::from_chars(at, line.data() + line.size(), frames);
        }
    return frames;
}

std::string continuation_problem(const std::string& replay, const SessionProgress& verified) {
    if (verified.done) return "this session's last part was verified already; nothing more of it counts";
    if (replay_frames(replay) < verified.frames)
        return "this part of the session ends at frame " + std::to_string(replay_frames(replay)) + ", before the " +
               std::to_string(verified.frames) + " frames of it already verified";
    // With 1000 frames verified and 1500 uploaded, only the first 1000 are compared, so new input
    // after them is free to differ.
    if (part_digest(replay, verified.frames) != verified.digest)
        return "this part of the session does not carry on the part of it already verified (its input differs)";
    return "";
}

}  // namespace server
