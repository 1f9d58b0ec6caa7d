#include "app/online/session_outbox.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "replay/replay_cut.h"
#include "replay/session_clock.h"
#include "runtime/file_read.h"
#include "runtime/log_line.h"

namespace app::online {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kPartSuffix = ".part.json";
constexpr std::size_t kLeastDigits = 8;

// The number of NNNNNNNN.json (a sealed session) or NNNNNNNN.part.json (the
// part played so far of the current one), eight digits or more; nullopt
// for any other name.
std::optional<std::string> entry_number(const std::string& name) {
    std::string digits;
    if (name.size() > 10 && name.compare(name.size() - 10, 10, kPartSuffix) == 0)
        digits = name.substr(0, name.size() - 10);
    else if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0)
        digits = name.substr(0, name.size() - 5);
    else
        return std::nullopt;
    if (digits.size() < kLeastDigits || digits.size() > 18 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return digits;
}

bool is_part(const fs::path& p) {
    const std::string n = p.filename().string();
    return n.size() > 10 && n.compare(n.size() - 10, 10, kPartSuffix) == 0;
}

// Numbers in order however many digits they have.
bool earlier(const fs::path& a, const fs::path& b) {
    const std::string x = *entry_number(a.filename().string()), y = *entry_number(b.filename().string());
    return x.size() != y.size() ? x.size() < y.size() : x < y;
}

// A sealed session holds its replay; a part names the session being
// played (by its ticket line) and how far it had run.
std::string entry_fault(const std::string& text) {
    const json j = json::parse(text, nullptr, false);
    if (!j.is_object()) return "it is not a JSON object";
    if (j.contains("part_of")) {
        if (!j["part_of"].is_string()) return "its \"part_of\" is not a ticket line";
        if (!j.contains("frames") || !j["frames"].is_number_integer() || j["frames"].get<long long>() < 0)
            return "it does not say how far the part goes";
    } else if (!j.contains("replay") || !j["replay"].is_string()) {
        return "it has no replay";
    }
    if (!j.contains("scores") || !j["scores"].is_array()) return "it has no scores";
    if (j.contains("ongoing") && !j["ongoing"].is_boolean()) return "its \"ongoing\" is not true or false";
    return "";
}

json claims_json(const std::vector<ScorePost>& scores) {
    json claims = json::array();
    for (const ScorePost& p : scores) claims.push_back({{"board", p.board}, {"score", p.score}});
    return claims;
}

std::vector<ScorePost> claims_of(const json& claims) {
    std::vector<ScorePost> scores;
    for (const json& c : claims)
        if (c.is_object() && c.contains("board") && c["board"].is_string() && c.contains("score") &&
            c["score"].is_number())
            scores.push_back({c["board"].get<std::string>(), c["score"].get<double>()});
    return scores;
}

// The '# ticket' line of a replay: the session it belongs to ("" for none).
std::string ticket_line(const std::string& replay) {
    const std::size_t at = replay.rfind("# ticket ", 0) == 0 ? 0 : replay.find("\n# ticket ");
    if (at == std::string::npos) return "";
    const std::size_t from = replay[at] == '\n' ? at + 1 : at;
    const std::size_t end = replay.find('\n', from);
    return replay.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// The replay as the game has written it so far (the first `max_bytes` of
// it): bounded, and never through anything but a regular file (a link
// planted there is no replay of ours).
std::optional<std::string> read_replay(const fs::path& file, std::size_t max_bytes = SessionOutbox::kMaxEntryBytes) {
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(file, ec))) {
        fs::remove(file, ec);
        return std::nullopt;
    }
    if (max_bytes == SessionOutbox::kMaxEntryBytes) return runtime::read_regular_file(file, max_bytes).text;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    runtime::FileRead head = runtime::read_file_start(file, max_bytes);
    if (!head.problem.empty()) return std::nullopt;
    return head.found ? std::move(head.text) : std::string();
}

// The lines naming a session come first; these many bytes hold them.
constexpr std::size_t kReplayHeadBytes = 64 * 1024;

// A line not ended yet is one the game was writing just now (or when it
// was killed): it is left out.
long replay_frames_of(const std::string& replay) {
    const std::size_t at = replay.rfind("# frames ");
    return at == std::string::npos ? 0 : std::strtol(replay.c_str() + at + 9, nullptr, 10);
}

std::string whole_lines(std::string replay) {
    const std::size_t last = replay.find_last_of('\n');
    replay.erase(last == std::string::npos ? 0 : last + 1);
    return replay;
}

}  // namespace

SessionOutbox::SessionOutbox(fs::path dir, fs::path saves_dir, runtime::LogFn log)
    : dir_(std::move(dir)),
      saves_dir_(saves_dir.empty() ? dir_.parent_path() : std::move(saves_dir)),
      storage_(dir_, log ? std::move(log) : runtime::LogFn(runtime::log_line)) {
    storage_.set_max_bytes(kMaxEntryBytes);
}

std::optional<Checkpoint> SessionOutbox::read_checkpoint_locked() {
    const auto text = storage_.load_checked(kCheckpointName, runtime::Storage::kMaxMapBytes, checkpoint_fault);
    return text ? read_checkpoint(*text) : std::nullopt;
}

bool SessionOutbox::write_checkpoint_locked(const Checkpoint& c) {
    return storage_.write_text(kCheckpointName, checkpoint_text(c));
}

std::string SessionOutbox::note_saves_ahead(long frame, const std::vector<ScorePost>& scores, bool saved_on_exit,
                                            const std::vector<runtime::FileWrite>& writes) {
    std::lock_guard lock(mutex_);
    Checkpoint c{frame, scores, saved_on_exit, saves_ahead(saves_dir_, writes)};
    if (!write_checkpoint_locked(c))
        return "cannot note the session's progress in " + (dir_ / kCheckpointName).string();
    return "";
}

bool SessionOutbox::checkpoint(long frame, const std::vector<ScorePost>& scores) {
    std::lock_guard lock(mutex_);
    std::optional<Checkpoint> c = read_checkpoint_locked();
    if (c && c->frame >= frame) return true;  // a save was noted later than this
    Checkpoint next{frame, scores, false, std::nullopt};
    // No save since the last one noted: the folder holds what it left.
    if (c && c->saves) next.saves = settled(*c->saves);
    return write_checkpoint_locked(next);
}

bool SessionOutbox::seal_current(const std::vector<ScorePost>& scores, std::string& error) {
    std::lock_guard lock(mutex_);
    const std::optional<std::string> replay = read_replay(current_file());
    if (!replay) return true;
    return seal_locked(*replay, scores, error);
}

bool SessionOutbox::seal_interrupted(std::string& error) {
    std::lock_guard lock(mutex_);
    const std::optional<std::string> replay = read_replay(current_file());
    if (!replay) return true;
    const std::optional<Checkpoint> c = read_checkpoint_locked();
    if (!c) {
        // Every save of a session is noted first: without a note it saved nothing.
        end_current_locked();
        return true;
    }
    if (c->saves)
        if (const std::string done = finish_saves(saves_dir_, *c->saves); !done.empty()) runtime::log_line(done);
    std::string body = cut_replay_at(whole_lines(*replay), c->frame);
    if (c->saved_on_exit) body += std::string(kSavedOnExitLine) + "\n";
    return seal_locked(body, c->scores, error);
}

bool SessionOutbox::keep_part(long frame, const std::vector<ScorePost>& scores, std::string& error) {
    // Only the note goes in: the replay is cut when the part goes up, so a
    // part costs no more late in a long session than early on.
    std::optional<std::string> head;
    {
        std::lock_guard lock(mutex_);
        head = read_replay(current_file(), kReplayHeadBytes);
    }
    if (!head) return true;
    if (!checkpoint(frame, scores)) {
        error = "cannot note how far the session has run in " + (dir_ / kCheckpointName).string();
        return false;
    }
    const json part{
        {"part_of", ticket_line(replay_start_lines(*head))}, {"frames", frame}, {"scores", claims_json(scores)}};
    std::lock_guard lock(mutex_);
    remove_parts_locked();
    return write_entry_locked(part.dump(), true, error);
}

bool SessionOutbox::seal_locked(const std::string& replay, const std::vector<ScorePost>& scores, std::string& error) {
    // The sealed session holds every part of it sent or waiting.
    remove_parts_locked();
    if (!write_entry_locked(Upload{replay, scores, false}.body(), false, error)) return false;
    // The next session starts after this one ended, whatever the device's clock says.
    if (const auto end = session_end_utc_ms(replay)) storage_.write_text(kLastEndName, json{{"end_ms", *end}}.dump());
    end_current_locked();
    return true;
}

void SessionOutbox::end_current_locked() {
    std::error_code ec;
    fs::remove(current_file(), ec);
    storage_.remove(kCheckpointName);
}

bool SessionOutbox::write_entry_locked(const std::string& body, bool part, std::string& error) {
    // After every name that looks like an entry, whatever it is (a folder, say).
    unsigned long long next = 1;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_, ec))
        if (const auto number = entry_number(e.path().filename().string()))
            next = std::max(next, std::stoull(*number) + 1);
    char name[40];
    std::snprintf(name, sizeof name, part ? "%08llu.part.json" : "%08llu.json", next);
    if (!storage_.write_text(name, body, entry_fault, /*copy_too=*/true)) {
        storage_.remove(name);  // not held for later: the replay it came from stays until it is kept
        error = "cannot keep the session in " + (dir_ / name).string();
        return false;
    }
    storage_.forget(name);  // the files have it: memory need not
    return true;
}

void SessionOutbox::remove_parts_locked() {
    for (const fs::path& p : waiting_locked())
        if (is_part(p)) storage_.remove(p.filename().string());
}

std::int64_t SessionOutbox::last_session_end_ms() {
    std::lock_guard lock(mutex_);
    const auto text = storage_.load_checked(kLastEndName, 4096, [](const std::string& t) {
        const json j = json::parse(t, nullptr, false);
        return j.is_object() && j.contains("end_ms") && j["end_ms"].is_number_integer() ? "" : "it is not a time";
    });
    return text ? json::parse(*text)["end_ms"].get<std::int64_t>() : 0;
}

std::vector<fs::path> SessionOutbox::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_locked();
}

std::vector<fs::path> SessionOutbox::waiting_locked() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_, ec)) {
        std::error_code type_ec;
        if (entry_number(e.path().filename().string()) && e.is_regular_file(type_ec)) out.push_back(e.path());
    }
    std::sort(out.begin(), out.end(), earlier);
    return out;
}

std::optional<Upload> SessionOutbox::read(const fs::path& entry) {
    std::lock_guard lock(mutex_);
    const std::string name = entry.filename().string();
    const auto text = storage_.load_checked(name, kMaxEntryBytes, entry_fault);
    if (!text) {
        // Neither copy holds the session any more: what is left stays aside, not sent.
        std::error_code ec;
        fs::create_directories(dir_ / "refused", ec);
        fs::rename(entry, dir_ / "refused" / entry.filename(), ec);
        return std::nullopt;
    }
    storage_.forget(name);
    const json j = json::parse(*text);
    Upload upload{"", claims_of(j["scores"]), j.value("ongoing", false)};
    if (!j.contains("part_of")) {
        upload.replay = j["replay"].get<std::string>();
        return upload;
    }
    // A part is cut from the replay of the session it names, as far as it went.
    const std::optional<std::string> replay = read_replay(current_file());
    if (!replay || ticket_line(replay_start_lines(*replay)) != j["part_of"].get<std::string>()) {
        storage_.remove(name);  // that session is sealed, and holds this part
        return std::nullopt;
    }
    upload.replay = cut_replay_at(whole_lines(*replay), j["frames"].get<long>());
    upload.ongoing = true;
    return upload;
}

std::string Upload::body() const {
    json j{{"replay", replay}, {"scores", claims_json(scores)}};
    if (ongoing) j["ongoing"] = true;
    return j.dump();
}

Sending SessionOutbox::upload_body(const Upload& upload) {
    std::lock_guard lock(mutex_);
    const auto sent = storage_.load_checked(kSentName, 4096, [](const std::string& t) {
        const json j = json::parse(t, nullptr, false);
        return j.is_object() && j.contains("ticket") && j["ticket"].is_string() && j.contains("session") &&
                       j.contains("frames") && j["frames"].is_number_integer()
                   ? ""
                   : "it names no part";
    });
    if (!sent) return {upload.body(), false};
    const json part = json::parse(*sent);
    const long frames = part["frames"].get<long>();
    const std::string ticket = ticket_line(replay_start_lines(upload.replay));
    if (ticket.empty() || part["ticket"] != ticket || replay_frames_of(upload.replay) <= frames)
        return {upload.body(), false};
    json body{{"replay", replay_after(upload.replay, frames)},
              {"scores", claims_json(upload.scores)},
              {"continues", {{"session", part["session"]}, {"frames", frames}}}};
    if (upload.ongoing) body["ongoing"] = true;
    return {body.dump(), true};
}

void SessionOutbox::uploaded(const Upload& upload, long long id) {
    std::lock_guard lock(mutex_);
    const std::string ticket = ticket_line(replay_start_lines(upload.replay));
    if (upload.ongoing && !ticket.empty())
        storage_.write_text(
            kSentName, json{{"ticket", ticket}, {"session", id}, {"frames", replay_frames_of(upload.replay)}}.dump());
    else
        storage_.remove(kSentName);
}

void SessionOutbox::forget_sent() {
    std::lock_guard lock(mutex_);
    storage_.remove(kSentName);
}

void SessionOutbox::remove(const fs::path& entry) {
    std::lock_guard lock(mutex_);
    storage_.remove(entry.filename().string());
}

void SessionOutbox::set_aside(const fs::path& entry) {
    std::lock_guard lock(mutex_);
    std::error_code ec;
    fs::create_directories(dir_ / "refused", ec);
    fs::rename(entry, dir_ / "refused" / entry.filename(), ec);
    storage_.remove(entry.filename().string());
}

}  // namespace app::online
