#pragma once
// The player's files in the data folder: the progress map and the small
// settings files. Everything here exists to keep progress safe: writes are
// atomic and keep a good backup, every file carries a checksum so that a
// damaged one is known, a damaged file is set aside (never quietly
// replaced by a fresh one) and its backup restored, a write that failed is
// held and tried again, and nothing throws.

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/file_read.h"

namespace platform {

using NumberMap = std::map<std::string, double>;
using LogFn = std::function<void(const std::string&)>;  // one line, no newline
using TimeFn = std::function<std::time_t()>;

// Looks at a file's text and says what is wrong with it: "" when it is good.
using FaultFinder = std::function<std::string(const std::string& text)>;

// One file as a commit is about to leave it in the folder: its exact bytes.
struct FileWrite {
    std::string name;
    std::string bytes;
};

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
    ~Storage();  // tells how often a trouble logged once came back
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    Storage(Storage&&) = default;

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
    // Pretty JSON, keys sorted, with its checksum; non-finite values are left out.
    bool save_map(const std::string& name, const NumberMap& map, const FaultFinder& find_fault = {});

    // The contents (without the checksum), or nullopt when the file is
    // missing, cannot be read or is larger than `max_bytes`. Judging the
    // content is left to the caller.
    std::optional<std::string> read_text(const std::string& name, std::size_t max_bytes = kMaxMapBytes);

    // Saves `text` under `name`, with its checksum (see file_seal.h).
    // Atomic replace. The file being replaced becomes `name.bak` only when it
    // is good by `find_fault` (by default: it could be read) and its checksum;
    // a bad one is set aside instead, so it can neither overwrite the backup
    // nor be lost. With `copy_too`, `name.bak` gets the same text at once:
    // a file written only once still has a second copy. A save that fails
    // (a full disk, a read-only or vanished folder) is held: reads see what
    // it would have written, and every later commit tries it again.
    // Returns whether it is on the disk (while writes are held: true).
    bool write_text(const std::string& name, const std::string& text, const FaultFinder& find_fault = {},
                    bool copy_too = false);

    // Reads `name` and checks its checksum and `find_fault`. Missing -> what
    // this storage last read or wrote of it (the file or the whole folder
    // went while the game ran: it is written again), else its backup when
    // that is good (restored as the main file, one line logged), else
    // nullopt. Anything but a regular file is refused without being opened.
    // A file that cannot be read, is too large or has a fault is moved aside
    // to `name.unreadable-YYYYMMDD-HHMMSS`, one line is logged, and the
    // backup is returned (and restored as the main file) when it is good;
    // else nullopt. `max_bytes` guards against loading huge files.
    std::optional<std::string> load_checked(const std::string& name, std::size_t max_bytes,
                                            const FaultFinder& find_fault);

    // Writes made between hold_writes() and commit() reach the folder
    // together at commit(), after the commit hook has seen all of them.
    // Reads in between see them.
    void hold_writes() { holding_ = true; }
    // Writes what was saved since the last commit, and with it every save
    // that failed before; true when nothing is left unsaved. Failed saves
    // alone are not tried again, so a full disk costs nothing frame by frame.
    bool commit();
    // Tries every save that is not on the disk yet, new or failed before.
    bool flush();
    [[nodiscard]] bool has_unsaved() const { return !unsaved_.empty(); }
    // Called at every commit, before any file is touched, with every file
    // the commit will write (backups included); a problem ("" when none)
    // holds the commit back, to be tried again at the next one.
    using CommitHook = std::function<std::string(const std::vector<FileWrite>& writes)>;
    void set_commit_hook(CommitHook hook) { commit_hook_ = std::move(hook); }

    // Removes `name` and its backup on purpose: nothing of it is held or
    // written back. False when something of it stays.
    bool remove(const std::string& name);
    // Lets go of what is known of a file that is on the disk (a large one
    // read or written once): if it goes, it is not written back.
    void forget(const std::string& name) {
        if (!unsaved_.count(name)) known_.erase(name);
    }
    // The largest file a commit reads back (what it replaces, for the
    // backup); kMaxMapBytes unless the folder holds larger files.
    void set_max_bytes(std::size_t bytes) { max_bytes_ = bytes; }

    // Puts exactly these bytes under `name`, atomically, with no checksum
    // added and no backup made: for putting a whole known state of the
    // folder back. False (with the reason in `error`) when it failed.
    bool put_exact(const std::string& name, const std::string& bytes, std::string& error);

    // The fault finder of the map files: "" when `text` is a JSON object
    // nested no deeper than kMaxNesting.
    static std::string map_fault(const std::string& text);
    // A map file's text parsed, numbers too large for a double as null;
    // discarded when it is not JSON.
    static nlohmann::json parse_map_text(const std::string& text);
    // Whether arrays and objects nest deeper than kMaxNesting in `text`.
    static bool nested_too_deeply(const std::string& text);

    // Removes the temporary files that writers killed mid-save left behind.
    // Only safe while no other process writes into the folder (the desktop
    // game holds the data folder's lock). Returns how many went.
    int remove_leftover_temporaries();

private:
    struct Unsaved {
        std::string bytes;  // sealed, as the disk is to hold it
        FaultFinder fault;
        bool copy_too = false;
    };
    // One write of a commit; `owner` is the file it saves (itself, or the one it backs up).
    struct Step {
        std::string name, bytes, owner;
        bool set_aside_first = false;  // what is there is damaged: kept aside, not backed up
        std::string problem;
    };
    struct Trouble {
        std::string what;  // "saving DIR/NAME"
        long repeats = 0;  // since it was logged
    };
    // One file as it was found: its contents when they are good, else why not.
    struct Found {
        bool exists = false;
        std::optional<std::string> bytes;  // as on the disk, when good
        std::string content;               // without the checksum
        std::string problem;
    };

    std::filesystem::path path_of(const std::string& name) const { return dir_ / name; }
    bool valid_name(const std::string& name, const char* action) const;
    Found look_at(const std::string& name, std::size_t max_bytes, const FaultFinder& find_fault) const;
    std::optional<std::filesystem::path> set_aside(const std::string& name, std::string& error) const;
    std::optional<std::string> restore_missing(const std::string& name, std::size_t max_bytes,
                                               const FaultFinder& find_fault);
    std::optional<std::string> recover_damaged(const std::string& name, const Found& main, std::size_t max_bytes,
                                               const FaultFinder& find_fault);
    // What the game itself holds of `name`: a save not on the disk yet, or
    // the last contents read or written.
    std::optional<std::string> held_content(const std::string& name) const;
    bool ensure_dir(bool& made, std::string& failed);
    // The files a commit writes, in order: each held save after the backup of what it replaces.
    std::vector<Step> plan_commit() const;
    bool commit(bool retry_failed);
    bool replace_file(const std::string& name, const std::string& bytes, std::string& error);

    // Each kind of trouble is logged the first time; its repeats are only
    // counted, and the count told once it clears or the storage goes.
    void trouble(const std::string& key, const std::string& what, const std::string& line);
    void trouble_over(const std::string& key);

    std::filesystem::path dir_;
    LogFn log_;
    TimeFn now_;
    std::map<std::string, Unsaved> unsaved_;    // saves held or failed, by name
    std::map<std::string, std::string> known_;  // the last bytes read or written, by name
    std::map<std::string, Trouble> troubles_;   // logged troubles still on, by kind and file
    CommitHook commit_hook_;
    unsigned long temporaries_ = 0;  // temporary files made so far, for their names
    std::size_t max_bytes_ = kMaxMapBytes;
    bool durable_ = true;
    bool holding_ = false;
    bool fresh_ = false;  // a save came in since the last commit
};

}  // namespace platform
