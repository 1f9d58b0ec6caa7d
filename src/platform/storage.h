#pragma once
// The player's files in the data folder: the progress map and the small
// settings files. Everything here exists to keep progress safe: writes are
// atomic and keep a good backup, a damaged file is set aside (never quietly
// replaced by a fresh one) and its backup restored, and nothing throws.

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "platform/file_read.h"

namespace platform {

using NumberMap = std::map<std::string, double>;
using LogFn = std::function<void(const std::string&)>;  // one line, no newline
using TimeFn = std::function<std::time_t()>;

// Looks at a file's text and says what is wrong with it: "" when it is good.
using FaultFinder = std::function<std::string(const std::string& text)>;

class Storage {
public:
    static constexpr std::size_t kMaxMapBytes = 1024 * 1024;
    // Deeper nesting than this in a map file means it is not one of ours.
    static constexpr int kMaxNesting = 32;
    // Temporary files are named NAME.tmp-PID-N.
    static constexpr const char* kTemporaryMark = ".tmp-";

    // `log` defaults to stderr lines "gyrelle: ..."; `now` (the time that
    // names set-aside files) defaults to the system clock.
    explicit Storage(std::filesystem::path data_dir, LogFn log = {}, TimeFn now = {});

    const std::filesystem::path& dir() const { return dir_; }
    // Whether a save waits until its file and folder are on the disk. A
    // scratch folder thrown away after the run (a server re-running an
    // uploaded session) needs only the files' contents, not their
    // durability: without the waits a save costs a fraction.
    void set_durable(bool durable) { durable_ = durable; }
    [[nodiscard]] bool durable() const { return durable_; }
    bool exists(const std::string& name) const;

    // A JSON object of keys to numbers. Missing file -> its good backup, else
    // an empty map; values that are not finite numbers are skipped; a
    // damaged file is recovered (below). `find_fault` (default `map_fault`)
    // judges the file.
    NumberMap load_map(const std::string& name, const FaultFinder& find_fault = {});
    // Pretty JSON, keys sorted; non-finite values are left out.
    bool save_map(const std::string& name, const NumberMap& map, const FaultFinder& find_fault = {});

    // The raw text, or nullopt when the file is missing, cannot be read or is
    // larger than `max_bytes`. Judging the content is left to the caller.
    std::optional<std::string> read_text(const std::string& name, std::size_t max_bytes = kMaxMapBytes);

    // Atomic replace. The file being replaced becomes `name.bak` only when it
    // is good by `find_fault` (by default: it could be read); a bad one is set
    // aside instead, so it can neither overwrite the backup nor be lost.
    bool write_text(const std::string& name, const std::string& text, const FaultFinder& find_fault = {});

    // Reads `name` and checks it with `find_fault`. Missing -> its backup when
    // that is good (restored as the main file, one line logged), else nullopt.
    // Anything but a regular file is refused without being opened. A file
    // that cannot be read, is too large or has a fault is moved aside to
    // `name.unreadable-YYYYMMDD-HHMMSS`, one line is logged, and the backup
    // is returned (and restored as the main file) when it is good; else
    // nullopt. `max_bytes` guards against loading huge files.
    std::optional<std::string> load_checked(const std::string& name, std::size_t max_bytes,
                                            const FaultFinder& find_fault);

    // The fault finder of the map files: "" when `text` is a JSON object
    // nested no deeper than kMaxNesting.
    static std::string map_fault(const std::string& text);
    // A map file's text parsed, numbers too large for a double as null;
    // discarded when it is not JSON.
    static nlohmann::json parse_map_text(const std::string& text);

    // Removes the temporary files that writers killed mid-save left behind.
    // Only safe while no other process writes into the folder (the desktop
    // game holds the data folder's lock). Returns how many went.
    int remove_leftover_temporaries();

private:
    std::filesystem::path path_of(const std::string& name) const { return dir_ / name; }
    bool valid_name(const std::string& name, const char* action) const;
    using ReadResult = FileRead;
    ReadResult read_file(const std::string& name, std::size_t max_bytes) const;
    std::optional<std::filesystem::path> set_aside(const std::string& name, std::string& error) const;
    std::optional<std::string> restore_missing(const std::string& name, std::size_t max_bytes,
                                               const FaultFinder& find_fault);
    bool ensure_dir(std::string& failed);
    bool replace_file(const std::string& name, const std::string& text, std::string& error);
    void note_save(const std::string& name, const std::string& failed);  // failed: "" when it worked

    std::filesystem::path dir_;
    LogFn log_;
    TimeFn now_;
    std::set<std::string> failing_saves_;     // files whose last save failed, already reported
    std::set<std::string> missing_reported_;  // missing files whose backup could not be restored, reported
    unsigned long temporaries_ = 0;           // temporary files made so far, for their names
    bool durable_ = true;
};

}  // namespace platform
