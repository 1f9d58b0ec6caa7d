/*
 * Turns the replay being played into numbered JSON files that wait in a folder for upload. Sealing
 * writes a finished session and removes the replay and its checkpoint; keep_part writes the
 * session so far and leaves the replay in place. A checkpoint records the frame and scores
 * reached, so a killed session can be cut back to that point. Entries and checkpoints go through
 * write_file_durably, and waiting lists the entries by number, which sets the upload order.
 */
#include "app/online/session_outbox.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/online/replay_cut.h"

namespace app::online {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPartSuffix = ".part.json";

bool is_part(const fs::path& p) {
    const std::string n = p.filename().string();
    return n.size() == 18 && n.substr(8) == kPartSuffix;
}

// NNNNNNNN.json, a sealed session, or NNNNNNNN.part.json, the part played so far of the current one.
bool is_entry(const fs::path& p) {
    // The length test comes first, so the first eight characters exist when they are checked.
    // 00000012.json passes, while its temporary 00000012.json.tmp does not and is never listed.
    const std::string n = p.filename().string();
    return (n.size() == 13 && n.substr(8) == ".json") || is_part(p)
               ? std::all_of(n.begin(), n.begin() + 8, [](char c) { return c >= '0' && c <= '9'; })
               : false;
}

}  // namespace

// The text is synced under a temporary name in the same folder and then renamed over the target,
// so a reader finds either the old file or the whole new one. Mode 0600 keeps it to this user.
bool write_file_durably(const fs::path& file, const std::string& text) {
    const fs::path temp = file.string() + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced || std::rename(temp.c_str(), file.c_str()) != 0) return false;
    // Syncing the folder makes the rename itself last through a power cut; a failure here does not
    // change the result.
    if (const int dir = ::open(file.parent_path().c_str(), O_RDONLY); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

namespace {

// A file that cannot be opened reads as empty text, which seal_interrupted then treats as having
// no checkpoint.
std::string read_whole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

bool SessionOutbox::seal_current(const std::vector<ScorePost>& scores, std::string& error) {
    std::error_code ec;
    if (!fs::exists(current_file(), ec)) return true;
    return seal(read_whole(current_file()), scores, error);
}

bool SessionOutbox::seal_interrupted(std::string& error) {
    std::error_code ec;
    if (!fs::exists(current_file(), ec)) return true;
    const nlohmann::json mark = nlohmann::json::parse(read_whole(checkpoint_file()), nullptr, false);
    if (!mark.is_object() || !mark.contains("frame") || !mark["frame"].is_number_integer() ||
        !mark.contains("scores") || !mark["scores"].is_array())
        return seal(read_whole(current_file()), {}, error);
    std::vector<ScorePost> scores;
    for (const nlohmann::json& p : mark["scores"])
        if (p.is_object() && p.contains("board") && p["board"].is_string() && p.contains("score") &&
            p["score"].is_number())
            scores.push_back({p["board"].get<std::string>(), p["score"].get<double>()});
    // With a checkpoint at frame 600 and events up to 750, those after 600 are dropped and the
    // replay ends with "# frames 600", matching the scores claimed.
    return seal(cut_replay_at(read_whole(current_file()), mark["frame"].get<long>()), scores, error);
}

bool SessionOutbox::checkpoint(long frame, const std::vector<ScorePost>& scores) {
    nlohmann::json claims = nlohmann::json::array();
    for (const ScorePost& p : scores) claims.push_back({{"board", p.board}, {"score", p.score}});
    return write_file_durably(checkpoint_file(), nlohmann::json{{"frame", frame}, {"scores", claims}}.dump());
}

bool SessionOutbox::keep_part(long frame, const std::vector<ScorePost>& scores, std::string& error) {
    std::error_code ec;
    if (!fs::exists(current_file(), ec)) return true;
    // The game may be writing a later frame's line just now: a line not ended yet is left out.
    std::string replay = read_whole(current_file());
    // Cuts after the last newline; text without any newline is erased whole.
    replay.erase(replay.find_last_of('\n') == std::string::npos ? 0 : replay.find_last_of('\n') + 1);
    const std::string part = cut_replay_at(replay, frame);
    // The checkpoint is written before the part, so a session killed in between is still sealed at
    // least as far as any part sent.
    if (!checkpoint(frame, scores)) {
        error = "cannot note how far the session has run in " + checkpoint_file().string();
        return false;
    }
    remove_parts();
    return write_entry(part, scores, true, error);
}

bool SessionOutbox::seal(const std::string& replay, const std::vector<ScorePost>& scores, std::string& error) {
    std::error_code ec;
    // The sealed session holds every part of it sent or waiting.
    remove_parts();
    if (!write_entry(replay, scores, false, error)) return false;
    // The replay goes only after its entry is on disk; if that write failed, it stays for
    // seal_interrupted to try at the next start.
    fs::remove(current_file(), ec);
    fs::remove(checkpoint_file(), ec);
    return true;
}

bool SessionOutbox::write_entry(const std::string& replay, const std::vector<ScorePost>& scores, bool ongoing,
                                std::string& error) {
    nlohmann::json claims = nlohmann::json::array();
    for (const ScorePost& p : scores) claims.push_back({{"board", p.board}, {"score", p.score}});
    nlohmann::json body{{"replay", replay}, {"scores", claims}};
    if (ongoing) body["ongoing"] = true;
    int next = 1;
    // One above the highest number waiting: entries 3 and 7 give 00000008, and an empty outbox
    // starts at 1. Eight digits always fit an int.
    for (const fs::path& p : waiting()) next = std::max(next, std::stoi(p.filename().string().substr(0, 8)) + 1);
    char name[24];
    std::snprintf(name, sizeof name, ongoing ? "%08d.part.json" : "%08d.json", next);
    if (!write_file_durably(dir_ / name, body.dump())) {
        error = "cannot keep the session in " + (dir_ / name).string();
        return false;
    }
    return true;
}

void SessionOutbox::remove_parts() const {
    for (const fs::path& p : waiting())
        if (is_part(p)) remove(p);
}

std::vector<fs::path> SessionOutbox::waiting() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_, ec))
        if (e.is_regular_file() && is_entry(e.path())) out.push_back(e.path());
    // The numbers are zero-padded to eight digits, so sorting by name is sorting by number. A
    // folder that cannot be read gives an empty list.
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<std::string> SessionOutbox::read(const fs::path& entry) const {
    std::ifstream in(entry, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void SessionOutbox::remove(const fs::path& entry) const {
    std::error_code ec;
    fs::remove(entry, ec);
}

void SessionOutbox::set_aside(const fs::path& entry) const {
    std::error_code ec;
    fs::create_directories(dir_ / "refused", ec);
    // The scan in waiting does not enter subfolders, so an entry moved here is not sent again.
    fs::rename(entry, dir_ / "refused" / entry.filename(), ec);
}

}  // namespace app::online
