#pragma once
// Recorded runs. A replay file starts with '#' header lines saying what the
// run started from (seed, clock, platform, display and the player's files),
// then lists every input event by frame in the input-script format, so the
// file is also a valid --input script. Played back in an empty data folder,
// it gives the same run, frame for frame.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "replay/input_script.h"

namespace app {

inline constexpr int kReplayVersion = 1;

struct SavedFile {
    std::string name;
    std::string bytes;
};

struct ReplayHeader {
    std::uint64_t seed = 0;
    double now = 0;  // the fixed clock's start, a date-time
    bool android = false;
    std::pair<int, int> display{480, 800};
    std::optional<long> frames;    // the last frame of the recorded run
    std::string player;            // the local game services' player (the system user's name)
    std::vector<SavedFile> files;  // the data folder's files when it began
    // An online session's: the ticket the server opened it with, the
    // device's offset from UTC in minutes (the clock above is local), and
    // the game's version and the digest of the rules it played by.
    std::string ticket;
    std::optional<int> utc_offset_minutes;
    std::string version;
    std::string rules;
    // The run ended by saving on the way out (closed, stopped, ended) after
    // its last frame: a replay of it does the same. A run cut short (the
    // game was killed) did not.
    bool saved_on_exit = false;
};

// The line that says so, after `# frames`.
inline constexpr const char* kSavedOnExitLine = "# saved-on-exit";

struct Replay {
    ReplayHeader header;
    InputScript script;
};

struct ReplayResult {
    Replay replay;
    std::string error;        // names the line at fault; empty when good
    bool unreadable = false;  // the error is that the file could not be read at all
};

ReplayResult parse_replay(const std::string& text);
ReplayResult load_replay(const std::filesystem::path& file);

// The header lines, `# frames` aside (it is only known at the end).
std::string format_header(const ReplayHeader& header);
// One input-script line, numbers written so they read back exactly.
std::string format_event(long frame, const runtime::InputEvent& e);

// A file's bytes as a one-line quoted text, and back (nullopt when malformed).
std::string quote_bytes(const std::string& bytes);
std::optional<std::string> unquote_bytes(std::string_view quoted);

// The player's files a replay carries: progress, settings, daily bonus, the
// local game services and their backups.
const std::vector<std::string>& carried_names();
// Those files as they are; missing ones are left out; of a file too large
// for the game to read, one byte more than it would read.
std::vector<SavedFile> read_saved_files(const std::filesystem::path& data_dir);
// Puts the files into `data_dir`, which must be missing or empty so that
// nothing else is there to change the run.
bool restore_saved_files(const std::filesystem::path& data_dir, const std::vector<SavedFile>& files,
                         std::string& error);

// Writes a replay as the run goes: the header at once, each frame's events
// as they are seen, and the run's last frame at the end.
class ReplayWriter {
public:
    ReplayWriter() = default;
    ~ReplayWriter();
    ReplayWriter(const ReplayWriter&) = delete;
    ReplayWriter& operator=(const ReplayWriter&) = delete;

    // Never through a link planted at `file`: the replay is a file of its own.
    bool open(const std::filesystem::path& file, const ReplayHeader& header, std::string& error);
    void record(long frame, const std::vector<runtime::InputEvent>& events);
    // Puts everything recorded so far on the disk, not only in the system's cache.
    bool sync();
    // The same, to be done later from any thread (even once the replay is
    // closed): false then when the replay is not whole.
    [[nodiscard]] std::function<bool()> sync_later() const;
    // Ends the replay at `last_frame`, saying whether the run saved on its way out.
    bool finish(long last_frame, bool saved_on_exit, std::string& error);
    [[nodiscard]] bool is_open() const { return fd_ >= 0; }

private:
    bool write(const std::string& text);

    std::filesystem::path file_;
    int fd_ = -1;
    bool failed_ = false;  // a write failed: the replay is not whole
};

}  // namespace app
