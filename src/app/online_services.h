#pragma once
// The game's link to the online game services, when the release or the
// command line names a server: each session is recorded as a replay and
// uploaded with the scores it posted, in the background, never in a frame:
// the part played so far after each run, and the whole once it ends. Sessions that cannot go up wait in the
// data folder's outbox, in order, for a later run.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "replay/service_posts.h"
#include "replay/session_clock.h"
#include "runtime/storage.h"

namespace app {

// A session still being played goes up a part after every run that posts a
// score, and at least every three minutes of play besides, so that no
// upload (each carries only what came after the one before) is large.
inline constexpr long kPartFrames = 3 * 60 * 60;

// What the leaderboard screen shows of the world's tables.
struct WorldBoard {
    std::string id;
    struct Entry {
        int rank = 0;
        std::string name;
        double score = 0;
    };
    std::vector<Entry> entries;  // the world's top 100, best first
    int player_rank = 0;         // 0: the player has no verified score here
    double player_score = 0;
};

// The player's last request to change their display name.
struct NameChange {
    enum class State { none, sending, done, refused, offline };
    State state = State::none;
    std::string name;     // the name asked for
    std::string message;  // the server's reason when refused
};

struct WorldBoards {
    bool tried = false;      // some attempt to fetch them has ended, answered or not
    bool fetched = false;    // some answer came at least once
    bool reachable = false;  // the last attempt got an answer
    std::string player_name;
    int checking = 0;  // sessions uploaded or waiting whose scores are not judged yet
    std::vector<WorldBoard> boards;
    NameChange name_change;
};

class OnlineServices {
public:
    virtual ~OnlineServices() = default;
    // Before the session's saves are read, in bounded time: signs in and,
    // once every earlier session has been judged, takes the server's
    // verified saves if this device's differ (its own are kept aside).
    // Then starts uploading what waits in the outbox.
    virtual void before_session() = 0;
    // The start of this session from one of the device's tickets (taken out
    // for it), or nullopt when it holds none: the session cannot go up then.
    virtual std::optional<online::SessionStart> session_start() = 0;
    // Where this session's replay is written while it is played.
    [[nodiscard]] virtual std::filesystem::path session_file() const = 0;
    // The session has run to `frame`, its saves noted as far as that, and
    // posted `scores`, one more than before (a run has ended): the part
    // played so far goes up now, so the run's score reaches the world's
    // tables within seconds. Never waits. (The desktop's client calls it
    // itself once the frame's saves are noted.)
    virtual void scores_posted(long frame, const std::vector<ScorePost>& scores) = 0;
    // Before a save of the session reaches the data folder: the session has
    // run to `frame` and posted `scores`, and the save makes `writes` (on
    // its way out, when `saved_on_exit`). The record of it is on the disk
    // before the save is, so a session cut short is sealed where its saves
    // are. A problem ("" when none) holds the save back.
    virtual std::string saves_ahead(long frame, const std::vector<ScorePost>& scores, bool saved_on_exit,
                                    const std::vector<runtime::FileWrite>& writes) = 0;
    // Puts the finished session into the outbox with the scores it posted.
    virtual void session_ended(const std::vector<ScorePost>& scores) = 0;
    // Waits up to `budget` for the outbox to empty; false when some wait for later.
    virtual bool finish_uploads(std::chrono::milliseconds budget) = 0;
    // Asks for the world's tables in the background; world_boards() has them once they come.
    virtual void refresh_boards(const std::vector<std::string>& board_ids) = 0;
    [[nodiscard]] virtual WorldBoards world_boards() const = 0;
    // Asks, in the background, to change the player's display name (already
    // checked against the name rule); world_boards().name_change tells how it went.
    virtual void change_name(const std::string& name) = 0;
};

}  // namespace app
