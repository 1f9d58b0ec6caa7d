#pragma once
// Sessions waiting to go up to the online services, kept in the data
// folder's outbox/ so none is lost when the device is offline or the game
// ends first: the one being played (current.replay) and the finished ones,
// numbered in the order they were played, each the very body its upload sends.
// While a session is played, the part of it played so far may wait there too
// (NNNNNNNN.part.json), so a run's score goes up without waiting for the
// session's end; each newer part, and the sealed session, replaces it.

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
    // Puts the current replay as far as `frame`, with the scores posted by
    // then, into the outbox as the ongoing part of the session, in place of
    // any earlier part still waiting; checkpoints there too, so the session
    // sealed later never ends before the part already sent.
    bool keep_part(long frame, const std::vector<ScorePost>& scores, std::string& error);
    // The waiting uploads, oldest first.
    [[nodiscard]] std::vector<std::filesystem::path> waiting() const;
    [[nodiscard]] std::optional<std::string> read(const std::filesystem::path& entry) const;
    void remove(const std::filesystem::path& entry) const;
    // Keeps an upload the server would never take (malformed, too large) aside, not lost.
    void set_aside(const std::filesystem::path& entry) const;

private:
    [[nodiscard]] std::filesystem::path checkpoint_file() const { return dir_ / "current.claims"; }
    bool seal(const std::string& replay, const std::vector<ScorePost>& scores, std::string& error);
    bool write_entry(const std::string& replay, const std::vector<ScorePost>& scores, bool ongoing, std::string& error);
    void remove_parts() const;

    std::filesystem::path dir_;
};

// Writes `text` to `file` through a synced temporary file and a rename.
bool write_file_durably(const std::filesystem::path& file, const std::string& text);

}  // namespace app::online
