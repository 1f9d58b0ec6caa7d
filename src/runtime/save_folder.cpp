#include "runtime/save_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/file_read.h"
#include "runtime/file_seal.h"
#include "runtime/file_write.h"

namespace runtime {
namespace fs = std::filesystem;

namespace {

std::string errno_text() {
    return std::strerror(errno);
}

// One write of a commit; `owner` is the file it saves (itself, or the one it backs up).
struct Step {
    std::string name, bytes, owner;
    std::uint64_t serial = 0;      // of the save
    bool set_aside_first = false;  // what is there is damaged: kept aside, not backed up
    std::string problem;
};

}  // namespace

SaveFolder::SaveFolder(fs::path dir, LogFn log, TimeFn now)
    : dir_(std::move(dir)), log_(std::move(log)), now_(std::move(now)) {}

void SaveFolder::log(const std::string& line) const {
    std::lock_guard lock(log_mutex_);
    log_(line);
}

void SaveFolder::trouble(const std::string& key, const std::string& what, const std::string& line) {
    std::lock_guard lock(troubles_mutex_);
    auto [it, first] = troubles_.try_emplace(key, Trouble{what, 0});
    if (first)
        log(line + " (not repeated while it lasts)");
    else
        ++it->second.repeats;
}

void SaveFolder::trouble_over(const std::string& key) {
    std::lock_guard lock(troubles_mutex_);
    const auto it = troubles_.find(key);
    if (it == troubles_.end()) return;
    if (it->second.repeats > 0)
        log(it->second.what + " works again; it had failed " + std::to_string(it->second.repeats) +
            " more time(s) since it was logged");
    troubles_.erase(it);
}

void SaveFolder::tell_repeats() {
    std::lock_guard lock(troubles_mutex_);
    for (auto& [key, t] : troubles_) {
        if (t.repeats > 0)
            log(t.what + ": it happened " + std::to_string(t.repeats) + " more time(s) since it was logged");
        t.repeats = 0;
    }
}

// Makes a rename inside the folder durable. Some file systems cannot sync
// a folder; the rename itself has still happened, so that is not a failure.
void SaveFolder::sync_dir() const {
    const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

SaveFolder::Found SaveFolder::look_at(const std::string& name, std::size_t max_bytes,
                                      const FaultFinder& find_fault) const {
    Found f;
    // The game makes no links: one in a save's place was planted there, and
    // what it points to is no save of this folder's.
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(path_of(name), ec))) {
        f.exists = true;
        f.problem = "it is a link, not a file";
        return f;
    }
    FileRead r = read_regular_file(path_of(name), max_bytes);
    f.exists = r.found;
    if (!r.text) {
        f.problem = r.problem;
        return f;
    }
    Unsealed u = unseal(*r.text);
    if (u.problem.empty() && find_fault) u.problem = find_fault(u.content);
    if (!u.problem.empty()) {
        f.problem = u.problem;
        return f;
    }
    f.bytes = std::move(r.text);
    f.content = std::move(u.content);
    return f;
}

bool SaveFolder::ensure_dir(bool& made, std::string& failed) const {
    std::error_code ec;
    if (fs::is_directory(dir_, ec)) return true;
    fs::create_directories(dir_, ec);
    made = fs::is_directory(dir_, ec);
    if (made) return true;
    failed = "could not create the data folder " + dir_.string() + ": " +
             (ec ? ec.message() : std::string("a file is in the way"));
    return false;
}

// At every instant the folder holds either the old file or the complete
// new one. The temporary name is this process's own and the file is
// created fresh (never opened through a link or over something already
// there), so two writers, or a planted link, cannot mix into what is saved.
bool SaveFolder::replace_file(const std::string& name, const std::string& bytes, std::string& error) {
    const fs::path target = path_of(name);
    ::unlink(path_of(name + ".tmp").c_str());  // the fixed name older versions wrote through
    fs::path tmp;
    std::string failed;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = path_of(name + kTemporaryMark + std::to_string(::getpid()) + "-" + std::to_string(++temporaries_));
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        failed = "cannot create " + tmp.string() + ": " + errno_text();
        error = "could not save " + target.string() + ": " + failed;
        return false;  // nothing of ours to remove: what is there is not ours
    }
    if (!write_all(fd, bytes))
        failed = "cannot write " + tmp.string() + ": " + errno_text();
    else if (durable_ && ::fsync(fd) != 0)
        failed = "cannot flush " + tmp.string() + ": " + errno_text();
    if (::close(fd) != 0 && failed.empty()) failed = "cannot close " + tmp.string() + ": " + errno_text();
    if (failed.empty() && std::rename(tmp.c_str(), target.c_str()) != 0)
        failed = "cannot rename " + tmp.string() + " over it: " + errno_text();
    if (!failed.empty()) {
        ::unlink(tmp.c_str());
        error = "could not save " + target.string() + ": " + failed;
        return false;
    }
    if (durable_) sync_dir();
    return true;
}

std::optional<fs::path> SaveFolder::set_aside(const std::string& name, std::string& error) const {
    const std::time_t t = now_();
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = name + ".unreadable-" + stamp;

    std::error_code ec;
    fs::path kept = path_of(base);
    for (int n = 2; fs::exists(fs::symlink_status(kept, ec)); ++n) {
        if (n > 9999) {
            error = "too many kept files named " + base;
            return std::nullopt;
        }
        kept = path_of(base + "-" + std::to_string(n));
    }
    fs::rename(path_of(name), kept, ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    if (durable_) sync_dir();
    return kept;
}

std::vector<SaveDone> SaveFolder::write(const SaveBatch& batch) {
    std::vector<SaveDone> written;
    bool made = false;
    if (std::string failed; !ensure_dir(made, failed)) {
        trouble("folder", "saving into " + dir_.string(),
                failed + "; the game keeps what it holds and tries again at its next save");
        return written;
    }
    trouble_over("folder");
    if (made && batch.writes_back_all)
        log("the data folder " + dir_.string() + " was gone; made it again and wrote back all the game holds");

    // Each save after the backup of what it replaces.
    std::vector<Step> plan;
    for (const auto& [name, save] : batch.saves) {
        const Found previous = look_at(name, batch.max_bytes, save.fault);
        const bool damaged = previous.exists && !previous.bytes;
        std::optional<std::string> backup;
        if (save.copy_too)
            backup = save.bytes;
        else if (previous.bytes)
            backup = previous.bytes;
        if (backup) {
            const FileRead old_backup = read_regular_file(path_of(name + ".bak"), batch.max_bytes);
            if (old_backup.text != backup) plan.push_back({name + ".bak", *backup, name, save.serial, false, ""});
        }
        plan.push_back({name, save.bytes, name, save.serial, damaged, previous.problem});
    }
    if (batch.before) {
        std::vector<FileWrite> writes;
        writes.reserve(plan.size());
        for (const Step& s : plan) writes.push_back({s.name, s.bytes});
        if (const std::string problem = batch.before(writes); !problem.empty()) {
            trouble("ahead", "noting the saves ahead", "the saves wait: " + problem);
            return written;
        }
        trouble_over("ahead");
    }
    std::map<std::string, std::string> backup_failed;
    for (const Step& s : plan) {
        const bool is_backup = s.name != s.owner;
        if (s.set_aside_first) {
            std::string error;
            const std::optional<fs::path> kept = set_aside(s.name, error);
            log(path_of(s.name).string() + " was damaged (" + s.problem + "); " +
                (kept ? "kept it as " + kept->string() : "could not move it aside (" + error + ")") +
                " before saving over it");
        }
        std::string error;
        if (replace_file(s.name, s.bytes, error)) {
            if (!is_backup) {
                written.push_back({s.owner, s.serial});
                for (const char* kind : {"save ", "gone ", "load "}) trouble_over(kind + s.owner);
            }
            continue;
        }
        if (is_backup) {
            backup_failed[s.owner] = error;
            continue;
        }
        // One cause (a full disk, a read-only folder) usually fails both writes; one line tells it.
        trouble("save " + s.owner, "saving " + path_of(s.owner).string(),
                error + "; the game keeps what it holds and tries again at its next save");
    }
    for (const auto& failed : backup_failed) {
        const std::string& owner = failed.first;
        const bool saved =
            std::any_of(written.begin(), written.end(), [&](const SaveDone& w) { return w.name == owner; });
        if (saved) trouble("backup " + owner, "backing up " + path_of(owner).string(), failed.second);
    }
    return written;
}

}  // namespace runtime
