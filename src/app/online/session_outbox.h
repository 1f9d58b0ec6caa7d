#pragma once
// Sessions waiting to go up to the online services, kept in the data
// folder's outbox/ so none is lost when the device is offline or the game
// ends first: the one being played (current.replay) and the finished ones,
// numbered in the order they were played, each holding the replay and the
// scores it claims. While a session is played, a note of how far it has run
// may wait there too (NNNNNNNN.part.json): the part goes up cut from the
// replay being written, so keeping one costs the same an hour into the
// session as in its first minute; each newer part, and the sealed session,
// replaces it. Every file but the replay being written is kept as the saves
// are (see runtime/storage.h): atomic, with a checksum and a second copy.
// Safe to use from several threads.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/online/saves_ahead.h"
#include "replay/service_posts.h"
#include "runtime/storage.h"

namespace app::online {

// A waiting upload: the replay as far as it goes, the scores it claims, and
// whether the session goes on after it.
struct Upload {
    std::string replay;
    std::vector<ScorePost> scores;
    bool ongoing = false;
    // The upload whole, as the services take it.
    [[nodiscard]] std::string body() const;
};

// What to send for an upload: the body, and whether it carries on a part
// the server already holds (so a 409 means "send it whole").
struct Sending {
    std::string body;
    bool continues = false;
};

class SessionOutbox {
public:
    // A replay of two hours of play is some 3 MiB.
    static constexpr std::size_t kMaxEntryBytes = 64 * 1024 * 1024;

    // The outbox folder and the data folder whose saves the sessions start
    // from (by default the one holding the outbox).
    explicit SessionOutbox(std::filesystem::path dir, std::filesystem::path saves_dir = {}, runtime::LogFn log = {});

    [[nodiscard]] std::filesystem::path current_file() const { return dir_ / "current.replay"; }
    // Turns the current replay, when there is one, into the next waiting
    // upload with these claimed scores; it is on the disk before the replay
    // is removed.
    bool seal_current(const std::vector<ScorePost>& scores, std::string& error);
    // At the start after a session ended without seal_current (the game was
    // killed, the tab closed): finishes the save its checkpoint says was
    // under way, and seals the session as far as the checkpoint, with the
    // scores posted by then. A session that never saved (it has no
    // checkpoint) changed nothing and is let go.
    bool seal_interrupted(std::string& error);
    // Before a save of the session reaches the data folder: the session has
    // run to `frame`, posted `scores`, and the save makes `writes` (see
    // saves_ahead.h). The replay up to the frame must be on the disk
    // already. A problem ("" when none) means the save must wait.
    std::string note_saves_ahead(long frame, const std::vector<ScorePost>& scores, bool saved_on_exit,
                                 const std::vector<runtime::FileWrite>& writes);
    // Notes that the current replay has run to `frame` having posted
    // `scores`, so a session cut short still goes up as the part it kept;
    // never moves the checkpoint back.
    bool checkpoint(long frame, const std::vector<ScorePost>& scores);
    // Notes in the outbox that the current replay as far as `frame`, with
    // the scores posted by then, is the ongoing part of the session to send,
    // in place of any earlier part still waiting; checkpoints there too, so
    // the session sealed later never ends before the part already sent. The
    // replay up to the frame must be on the disk already.
    bool keep_part(long frame, const std::vector<ScorePost>& scores, std::string& error);
    // Where the last session sealed here left the clock (UTC ms; 0: none yet),
    // so that the next never starts before it.
    [[nodiscard]] std::int64_t last_session_end_ms();
    // The waiting uploads, oldest first.
    [[nodiscard]] std::vector<std::filesystem::path> waiting() const;
    // The upload an entry holds, checked whole (its copy when it is
    // damaged); nullopt when neither copy is good any more (it is kept aside
    // then, not sent) or when it is a part of a session sealed since (the
    // sealed session holds it, so it is let go).
    [[nodiscard]] std::optional<Upload> read(const std::filesystem::path& entry);
    void remove(const std::filesystem::path& entry);
    // What to send for an upload: it whole, or, when the server holds an
    // earlier part of the same session, only what came after that part,
    // naming it; so no upload grows with the session.
    Sending upload_body(const Upload& upload);
    // The server took the upload as session `id`: an ongoing part is what the
    // next upload of its session carries on; a whole session ends that.
    void uploaded(const Upload& upload, long long id);
    // The server would not carry on from the part named: send sessions whole.
    void forget_sent();
    // Keeps an upload the server would never take (malformed, too large) aside, not lost.
    void set_aside(const std::filesystem::path& entry);

private:
    static constexpr const char* kCheckpointName = "current.claims";
    static constexpr const char* kLastEndName = "last_session";
    static constexpr const char* kSentName = "sent_part";
    std::optional<Checkpoint> read_checkpoint_locked();
    bool write_checkpoint_locked(const Checkpoint& c);
    bool seal_locked(const std::string& replay, const std::vector<ScorePost>& scores, std::string& error);
    bool write_entry_locked(const std::string& body, bool part, std::string& error);
    [[nodiscard]] std::vector<std::filesystem::path> waiting_locked() const;
    void remove_parts_locked();
    void end_current_locked();

    std::filesystem::path dir_;
    std::filesystem::path saves_dir_;
    mutable std::mutex mutex_;
    runtime::Storage storage_;
};

}  // namespace app::online
