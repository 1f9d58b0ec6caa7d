#pragma once
// The player's files in the data folder: the progress map and the small
// settings files. Everything here exists to keep progress safe: writes are
// atomic and keep a good backup, every file carries a checksum so that a
// damaged one is known, a damaged file is set aside (never quietly
// replaced by a fresh one) and its backup restored, a write that failed is
// held and tried again, and nothing throws.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "runtime/file_read.h"
#include "runtime/save_folder.h"

namespace runtime {

class SaveWriter;

using NumberMap = std::map<std::string, double>;

class Storage {
public:
    static constexpr std::size_t kMaxMapBytes = 1024 * 1024;
    // Deeper nesting than this in a map file means it is not one of ours.
    static constexpr int kMaxNesting = 32;
    // Temporary files are named NAME.tmp-PID-N.
    static constexpr const char* kTemporaryMark = SaveFolder::kTemporaryMark;

    // `log` defaults to stderr lines "gyrelle: ..."; `now` (the time that
    // names set-aside files) defaults to the system clock.
    explicit Storage(std::filesystem::path data_dir, LogFn log = {}, TimeFn now = {});
    ~Storage();  // waits for the saves, and tells how often a trouble logged once came back
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    Storage(Storage&&) noexcept;

    const std::filesystem::path& dir() const { return folder_->dir(); }
    // Whether a save waits until its file and folder are on the disk. A
    // scratch folder thrown away after the run (a server re-running an
    // uploaded session) needs only the files' contents, not their
    // durability: without the waits a save costs a fraction.
    void set_durable(bool durable) { folder_->set_durable(durable); }
    [[nodiscard]] bool durable() const { return folder_->durable(); }
    // From now on commits hand their writes to a thread of their own, which
    // makes them in the same order with the same care, so no frame waits
    // on the disk; reads see every save at once all the same. flush() and
    // the end of the storage wait for them. (Call it before the first save; a build
    // without threads keeps them on the frame.)
    void write_in_background();
    // Returns once every save handed to the background has been tried.
    void wait_for_writes();
    // Runs `job` once every save committed so far has been tried: at once
    // without a background writer, else on its thread.
    void after_writes(std::function<void()> job);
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
    // Returns whether it is on the disk (while writes are held, or made in
    // the background: true).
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
    // that failed before; true when nothing is left unsaved (in the
    // background: true once handed over). Failed saves alone are not tried
    // again, so a full disk costs nothing frame by frame.
    bool commit();
    // Tries every save that is not on the disk yet, new or failed before,
    // and waits for it.
    bool flush();
    [[nodiscard]] bool has_unsaved() const { return !unsaved_.empty(); }
    // Called at every commit that writes, before any file is touched: it
    // returns what is to run with every file the commit will write (backups
    // included), just before they are written; a problem it finds ("" when
    // none) holds the commit back, to be tried again at the next one. The
    // hook itself runs at the commit, so it can note what the game is at
    // then; what it returns may run on the save writer's thread.
    using CommitHook = std::function<BeforeWrites()>;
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
    using Found = SaveFolder::Found;
    // The saves the writer has put on the disk since the last look.
    struct Written {
        std::mutex mutex;
        std::vector<SaveDone> tried, done;
    };

    std::filesystem::path path_of(const std::string& name) const { return folder_->path_of(name); }
    bool valid_name(const std::string& name, const char* action) const;
    std::optional<std::string> restore_missing(const std::string& name, std::size_t max_bytes,
                                               const FaultFinder& find_fault);
    std::optional<std::string> recover_damaged(const std::string& name, const Found& main, std::size_t max_bytes,
                                               const FaultFinder& find_fault);
    // What the game itself holds of `name`: a save not on the disk yet, or
    // the last contents read or written.
    std::optional<std::string> held_content(const std::string& name) const;
    bool commit(bool retry_failed);
    // Lets go of the saves that reached the disk as they are still held.
    void settle(const std::vector<SaveDone>& done);
    // Whether that save is in a commit not done yet (the next leaves it out).
    [[nodiscard]] bool in_flight(const std::string& name, std::uint64_t serial) const;
    void settle_background();

    std::shared_ptr<SaveFolder> folder_;
    std::map<std::string, PendingSave> unsaved_;  // saves held, failed or being written, by name
    std::map<std::string, std::string> known_;    // the last bytes read or written, by name
    CommitHook commit_hook_;
    std::size_t max_bytes_ = kMaxMapBytes;
    bool holding_ = false;
    bool fresh_ = false;  // a save came in since the last commit
    std::shared_ptr<Written> written_ = std::make_shared<Written>();
    std::unique_ptr<SaveWriter> writer_;  // when saves are made in the background
    // Handed to the writer and not yet back, by name: a later commit
    // writing the same save again would make the backup a copy of it.
    std::map<std::string, std::uint64_t> in_flight_;
    std::uint64_t serials_ = 0;  // saves made so far
};

}  // namespace runtime
