#pragma once
// Sessions waiting to go up to the online services, kept in the data
// folder's outbox/ so none is lost when the device is offline or the game
// ends first: the one being played (current.replay) and the finished ones,
// numbered in the order they were played, each the very body its upload sends.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/service_posts.h"

namespace app::online {

class SessionOutbox {
public:
    explicit SessionOutbox(std::filesystem::path dir) : dir_(std::move(dir)) {}

    [[nodiscard]] std::filesystem::path current_file() const { return dir_ / "current.replay"; }
    // Turns the current replay, when there is one, into the next waiting
    // upload with these claimed scores; it is synced to disk before the
    // replay is removed.
    bool seal_current(const std::vector<ScorePost>& scores, std::string& error);
    // Seals a session that ended without seal_current (the game was killed,
    // the tab closed): up to its last checkpoint, with the scores posted by
    // then, when it has one; otherwise as it is, claiming nothing.
    bool seal_interrupted(std::string& error);
    // Notes that the current replay has run to `frame` having posted
    // `scores`, so a session cut short still goes up as the part it kept.
    bool checkpoint(long frame, const std::vector<ScorePost>& scores);
    // The waiting uploads, oldest first.
    [[nodiscard]] std::vector<std::filesystem::path> waiting() const;
    [[nodiscard]] std::optional<std::string> read(const std::filesystem::path& entry) const;
    void remove(const std::filesystem::path& entry) const;
    // Keeps an upload the server would never take (malformed, too large) aside, not lost.
    void set_aside(const std::filesystem::path& entry) const;

private:
    [[nodiscard]] std::filesystem::path checkpoint_file() const { return dir_ / "current.claims"; }
    bool seal(const std::string& replay, const std::vector<ScorePost>& scores, std::string& error);

    std::filesystem::path dir_;
};

// Writes `text` to `file` through a synced temporary file and a rename.
bool write_file_durably(const std::filesystem::path& file, const std::string& text);

}  // namespace app::online
