#pragma once
// The data folder as the disk holds it: files replaced atomically and made
// durable, read back with their checksum checked, damaged ones set aside,
// and each kind of trouble logged once. What the game holds in memory is
// Storage's (storage.h); this is only the disk, and it may be used from the
// frame and from the save writer at once.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runtime/log_line.h"

namespace runtime {

using TimeFn = std::function<std::time_t()>;

// Looks at a file's text and says what is wrong with it: "" when it is good.
using FaultFinder = std::function<std::string(const std::string& text)>;

// One file as a commit is about to leave it in the folder: its exact bytes.
struct FileWrite {
    std::string name;
    std::string bytes;
};

// Runs before a commit touches any file, with every file it will write
// (backups included); a problem ("" when none) holds the commit back.
using BeforeWrites = std::function<std::string(const std::vector<FileWrite>& writes)>;

// A save on its way to the disk.
struct PendingSave {
    std::string bytes;  // sealed, as the disk is to hold it
    FaultFinder fault;
    bool copy_too = false;     // the backup gets the same bytes at once
    std::uint64_t serial = 0;  // which save of the game's this is (0: written back, not saved)
};

// A save that a commit tried, or put on the disk.
struct SaveDone {
    std::string name;
    std::uint64_t serial = 0;
};

// What one commit writes.
struct SaveBatch {
    std::map<std::string, PendingSave> saves;
    BeforeWrites before;
    std::size_t max_bytes = 0;     // the largest file read back, for its backup
    bool writes_back_all = false;  // the folder had gone: the saves are all the game held
};

class SaveFolder {
public:
    // Temporary files are named NAME.tmp-PID-N.
    static constexpr const char* kTemporaryMark = ".tmp-";

    SaveFolder(std::filesystem::path dir, LogFn log, TimeFn now);
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& dir() const { return dir_; }
    [[nodiscard]] std::filesystem::path path_of(const std::string& name) const { return dir_ / name; }
    void set_durable(bool durable) { durable_ = durable; }
    [[nodiscard]] bool durable() const { return durable_; }

    // One file as it was found: its contents when they are good, else why not.
    struct Found {
        bool exists = false;
        std::optional<std::string> bytes;  // as on the disk, when good
        std::string content;               // without the checksum
        std::string problem;
    };
    [[nodiscard]] Found look_at(const std::string& name, std::size_t max_bytes, const FaultFinder& find_fault) const;
    // Moves a damaged file to NAME.unreadable-YYYYMMDD-HHMMSS; where it went.
    std::optional<std::filesystem::path> set_aside(const std::string& name, std::string& error) const;
    // Writes a fresh temporary file, makes it durable and renames it over `name`.
    bool replace_file(const std::string& name, const std::string& bytes, std::string& error);
    // Makes the folder when it is missing; `made` says it had to.
    bool ensure_dir(bool& made, std::string& failed) const;
    void sync_dir() const;

    // Writes a commit's saves, each after the backup of what it replaces;
    // the saves that reached the disk.
    std::vector<SaveDone> write(const SaveBatch& batch);

    // One line to the log, never two at once.
    void log(const std::string& line) const;
    // Each kind of trouble is logged the first time; its repeats are only
    // counted, and the count told once it clears or tell_repeats() is called.
    void trouble(const std::string& key, const std::string& what, const std::string& line);
    void trouble_over(const std::string& key);
    void tell_repeats();

private:
    const std::filesystem::path dir_;
    const LogFn log_;
    const TimeFn now_;
    bool durable_ = true;                        // set before any save
    std::atomic<unsigned long> temporaries_{0};  // temporary files made so far, for their names
    mutable std::mutex log_mutex_;
    struct Trouble {
        std::string what;  // "saving DIR/NAME"
        long repeats = 0;  // since it was logged
    };
    std::mutex troubles_mutex_;
    std::map<std::string, Trouble> troubles_;  // logged troubles still on, by kind and file
};

}  // namespace runtime
