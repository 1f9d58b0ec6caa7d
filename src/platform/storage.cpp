#include "platform/storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/file_read.h"
#include "platform/file_seal.h"
#include "platform/log_line.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

std::string errno_text() {
    return std::strerror(errno);
}

// Writes all of `text` to `fd`, riding out interrupted and partial writes.
bool write_all(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes a rename inside `dir` durable. Some file systems cannot sync a
// folder; the rename itself has still happened, so that is not a failure.
void sync_dir(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool is_number_char(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// nlohmann refuses a whole document over one number too large for a double
// (1e999). Such a value should only be skipped like any other non-number, so
// each overflowing number outside strings becomes null before parsing.
std::string null_overflowing_numbers(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool in_string = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (in_string) {
            out += c;
            if (c == '\\' && i + 1 < text.size())
                out += text[++i];
            else if (c == '"')
                in_string = false;
            ++i;
            continue;
        }
        if (c == '"') {
            in_string = true;
            out += c;
            ++i;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t end = i;
            while (end < text.size() && is_number_char(text[end])) ++end;
            const std::string token = text.substr(i, end - i);
            char* parsed_end = nullptr;
            const double v = std::strtod(token.c_str(), &parsed_end);
            const bool whole = parsed_end == token.c_str() + token.size();
            out += (whole && std::isinf(v)) ? std::string("null") : token;
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// How deeply arrays and objects nest, outside strings; counting stops past `limit`.
int nesting_depth(const std::string& text, int limit) {
    int depth = 0, deepest = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) break;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

nlohmann::json Storage::parse_map_text(const std::string& text) {
    return nlohmann::json::parse(null_overflowing_numbers(text), nullptr, /*allow_exceptions=*/false);
}

bool Storage::nested_too_deeply(const std::string& text) {
    return nesting_depth(text, kMaxNesting) > kMaxNesting;
}

std::string Storage::map_fault(const std::string& text) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return "it is empty";
    if (nested_too_deeply(text)) return "it is nested too deeply";
    const nlohmann::json doc = parse_map_text(text);
    if (doc.is_discarded()) return "it is not valid JSON";
    if (!doc.is_object()) return "it is not a JSON object";
    return "";
}

Storage::Storage(fs::path data_dir, LogFn log, TimeFn now)
    : dir_(std::move(data_dir)),
      log_(log ? std::move(log) : LogFn(log_line)),
      now_(now ? std::move(now) : TimeFn([] { return std::time(nullptr); })) {}

Storage::~Storage() {
    if (!log_) return;  // moved from
    for (const auto& [key, t] : troubles_)
        if (t.repeats > 0)
            log_(t.what + ": it happened " + std::to_string(t.repeats) + " more time(s) since it was logged");
    if (unsaved_.empty()) return;
    std::string names;
    for (const auto& [name, u] : unsaved_) names += (names.empty() ? "" : ", ") + path_of(name).string();
    log_("could not save " + names + " before the game ended (see above)");
}

void Storage::trouble(const std::string& key, const std::string& what, const std::string& line) {
    auto [it, first] = troubles_.try_emplace(key, Trouble{what, 0});
    if (first)
        log_(line + " (not repeated while it lasts)");
    else
        ++it->second.repeats;
}

void Storage::trouble_over(const std::string& key) {
    const auto it = troubles_.find(key);
    if (it == troubles_.end()) return;
    if (it->second.repeats > 0)
        log_(it->second.what + " works again; it had failed " + std::to_string(it->second.repeats) +
             " more time(s) since it was logged");
    troubles_.erase(it);
}

bool Storage::valid_name(const std::string& name, const char* action) const {
    const bool ok = !name.empty() && name != "." && name.find("..") == std::string::npos &&
                    name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
    if (!ok) log_(std::string("refused to ") + action + " \"" + name + "\": not a plain file name");
    return ok;
}

bool Storage::exists(const std::string& name) const {
    if (!valid_name(name, "look for")) return false;
    if (unsaved_.count(name)) return true;
    std::error_code ec;
    return fs::exists(path_of(name), ec);
}

Storage::Found Storage::look_at(const std::string& name, std::size_t max_bytes, const FaultFinder& find_fault) const {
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

std::optional<std::string> Storage::held_content(const std::string& name) const {
    if (const auto u = unsaved_.find(name); u != unsaved_.end()) return unseal(u->second.bytes).content;
    if (const auto k = known_.find(name); k != known_.end()) return unseal(k->second).content;
    return std::nullopt;
}

std::optional<std::string> Storage::read_text(const std::string& name, std::size_t max_bytes) {
    if (!valid_name(name, "read")) return std::nullopt;
    if (const auto u = unsaved_.find(name); u != unsaved_.end()) return unseal(u->second.bytes).content;
    const FileRead r = read_regular_file(path_of(name), max_bytes);
    if (!r.text) return std::nullopt;
    return unseal(*r.text).content;
}

bool Storage::ensure_dir(bool& made, std::string& failed) {
    std::error_code ec;
    if (fs::is_directory(dir_, ec)) return true;
    fs::create_directories(dir_, ec);
    made = fs::is_directory(dir_, ec);
    if (made) return true;
    failed = "could not create the data folder " + dir_.string() + ": " +
             (ec ? ec.message() : std::string("a file is in the way"));
    return false;
}

// Writes a temporary file, makes it durable, then renames it over `name`:
// at every instant the folder holds either the old file or the complete new
// one. The temporary name is this process's own and the file is created
// fresh (never opened through a link or over something already there), so
// two writers, or a planted link, cannot mix into what is saved.
bool Storage::replace_file(const std::string& name, const std::string& bytes, std::string& error) {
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
    if (durable_) sync_dir(dir_);
    return true;
}

bool Storage::put_exact(const std::string& name, const std::string& bytes, std::string& error) {
    if (!valid_name(name, "save")) {
        error = "not a plain file name: " + name;
        return false;
    }
    bool made = false;
    if (!ensure_dir(made, error)) return false;
    if (!replace_file(name, bytes, error)) return false;
    unsaved_.erase(name);
    known_[name] = bytes;
    return true;
}

bool Storage::remove(const std::string& name) {
    if (!valid_name(name, "remove")) return false;
    unsaved_.erase(name);
    known_.erase(name);
    std::error_code ec;
    bool gone = true;
    for (const std::string& file : {name, name + ".bak"}) {
        fs::remove(path_of(file), ec);
        gone = gone && !ec;
    }
    if (durable_) sync_dir(dir_);
    return gone;
}

int Storage::remove_leftover_temporaries() {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        const bool old_style = file.size() > 4 && file.compare(file.size() - 4, 4, ".tmp") == 0;
        if (!old_style && file.find(kTemporaryMark) == std::string::npos) continue;
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec) || it->is_symlink(type_ec)) continue;
        if (fs::remove(it->path(), type_ec)) ++removed;
    }
    return removed;
}

std::optional<fs::path> Storage::set_aside(const std::string& name, std::string& error) const {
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
    if (durable_) sync_dir(dir_);
    return kept;
}

std::optional<std::string> Storage::load_checked(const std::string& name, std::size_t max_bytes,
                                                 const FaultFinder& find_fault) {
    if (!valid_name(name, "load")) return std::nullopt;
    if (const auto u = unsaved_.find(name); u != unsaved_.end()) return unseal(u->second.bytes).content;
    const Found main = look_at(name, max_bytes, find_fault);
    if (main.bytes) {
        known_[name] = *main.bytes;
        trouble_over("load " + name);
        return main.content;
    }
    if (main.exists) return recover_damaged(name, main, max_bytes, find_fault);
    if (const auto k = known_.find(name); k != known_.end()) {
        // Gone while the game ran (the folder removed, the file deleted):
        // what the game last read or wrote is newer than any backup.
        trouble("gone " + name, "keeping " + path_of(name).string(),
                path_of(name).string() + " is gone from the data folder; it is written again from what the game holds");
        unsaved_[name] = Unsaved{k->second, find_fault, false};
        fresh_ = true;
        if (!holding_) commit();
        return unseal(k->second).content;
    }
    return restore_missing(name, max_bytes, find_fault);
}

std::optional<std::string> Storage::recover_damaged(const std::string& name, const Found& main, std::size_t max_bytes,
                                                    const FaultFinder& find_fault) {
    std::string line = path_of(name).string() + " could not be loaded (" + main.problem + "); ";
    std::string aside_error;
    const std::optional<fs::path> kept = set_aside(name, aside_error);
    line += kept ? "kept it as " + kept->string() : "could not move it aside (" + aside_error + "), left it in place";
    const std::string key = "load " + name;

    // What the game read or wrote of it in this run is newer than the backup.
    if (const auto k = known_.find(name); k != known_.end()) {
        unsaved_[name] = Unsaved{k->second, find_fault, false};
        fresh_ = true;
        trouble(key, "loading " + path_of(name).string(), line + "; writing back what the game holds");
        if (!holding_) commit();
        return unseal(k->second).content;
    }

    const std::string bak_name = name + ".bak";
    const fs::path bak = path_of(bak_name);
    const Found backup = look_at(bak_name, max_bytes, find_fault);
    if (!backup.bytes) {
        line += "; no good backup, starting empty";
    } else if (!kept) {
        // Restoring would overwrite the only copy of the damaged file.
        line += "; using the backup " + bak.string() + " without restoring it";
    } else if (std::string restore_error; replace_file(name, *backup.bytes, restore_error)) {
        line += "; restored the backup " + bak.string();
    } else {
        line += "; using the backup " + bak.string() + " (could not restore it: " + restore_error + ")";
    }
    trouble(key, "loading " + path_of(name).string(), line);
    if (!backup.bytes) return std::nullopt;
    known_[name] = *backup.bytes;
    return backup.content;
}

// The main file is gone (deleted by hand, or a kill or a full disk came
// between setting a damaged file aside and restoring its backup): a good
// backup takes its place, so that the next save builds on it instead of
// on nothing.
std::optional<std::string> Storage::restore_missing(const std::string& name, std::size_t max_bytes,
                                                    const FaultFinder& find_fault) {
    const std::string bak_name = name + ".bak";
    const Found backup = look_at(bak_name, max_bytes, find_fault);
    if (!backup.bytes) return std::nullopt;
    const std::string start = path_of(name).string() + " is missing; ";
    if (std::string restore_error; replace_file(name, *backup.bytes, restore_error)) {
        trouble_over("restore " + name);
        log_(start + "restored its backup " + path_of(bak_name).string());
    } else {
        trouble("restore " + name, "restoring " + path_of(name).string(),
                start + "using its backup " + path_of(bak_name).string() + " (could not restore it: " + restore_error +
                    ")");
    }
    known_[name] = *backup.bytes;
    return backup.content;
}

bool Storage::write_text(const std::string& name, const std::string& text, const FaultFinder& find_fault,
                         bool copy_too) {
    if (!valid_name(name, "save")) return false;
    std::string bytes = seal(text);
    known_[name] = bytes;
    unsaved_[name] = Unsaved{std::move(bytes), find_fault, copy_too};
    fresh_ = true;
    if (holding_) return true;
    commit();
    return unsaved_.count(name) == 0;
}

std::vector<Storage::Step> Storage::plan_commit() const {
    std::vector<Step> plan;
    for (const auto& [name, u] : unsaved_) {
        const Found previous = look_at(name, max_bytes_, u.fault);
        const bool damaged = previous.exists && !previous.bytes;
        std::optional<std::string> backup;
        if (u.copy_too)
            backup = u.bytes;
        else if (previous.bytes)
            backup = previous.bytes;
        if (backup) {
            const FileRead old_backup = read_regular_file(path_of(name + ".bak"), max_bytes_);
            if (old_backup.text != backup) plan.push_back({name + ".bak", *backup, name, false, ""});
        }
        plan.push_back({name, u.bytes, name, damaged, previous.problem});
    }
    return plan;
}

bool Storage::commit() {
    return commit(false);
}

bool Storage::flush() {
    return commit(true);
}

bool Storage::commit(bool retry_failed) {
    holding_ = false;
    if (unsaved_.empty()) return true;
    // Saves that failed before are tried again along with new ones, not on
    // every frame while the disk stays full.
    if (!fresh_ && !retry_failed) return false;
    fresh_ = false;
    bool made = false;
    if (std::string failed; !ensure_dir(made, failed)) {
        trouble("folder", "saving into " + dir_.string(),
                failed + "; the game keeps what it holds and tries again at its next save");
        return false;
    }
    trouble_over("folder");
    if (made) {
        // The folder went while the game ran: everything it holds goes back.
        bool restored = false;
        for (const auto& [name, bytes] : known_)
            if (unsaved_.try_emplace(name, Unsaved{bytes, {}, false}).second) restored = true;
        if (restored)
            log_("the data folder " + dir_.string() + " was gone; made it again and wrote back all the game holds");
    }
    const std::vector<Step> plan = plan_commit();
    if (commit_hook_) {
        std::vector<FileWrite> writes;
        writes.reserve(plan.size());
        for (const Step& s : plan) writes.push_back({s.name, s.bytes});
        if (const std::string problem = commit_hook_(writes); !problem.empty()) {
            trouble("ahead", "noting the saves ahead", "the saves wait: " + problem);
            return false;
        }
        trouble_over("ahead");
    }
    std::map<std::string, std::string> backup_failed;
    for (const Step& s : plan) {
        const bool is_backup = s.name != s.owner;
        if (s.set_aside_first) {
            std::string error;
            const std::optional<fs::path> kept = set_aside(s.name, error);
            log_(path_of(s.name).string() + " was damaged (" + s.problem + "); " +
                 (kept ? "kept it as " + kept->string() : "could not move it aside (" + error + ")") +
                 " before saving over it");
        }
        std::string error;
        if (replace_file(s.name, s.bytes, error)) {
            if (!is_backup) {
                unsaved_.erase(s.owner);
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
    for (const auto& [owner, error] : backup_failed)
        if (!unsaved_.count(owner)) trouble("backup " + owner, "backing up " + path_of(owner).string(), error);
    return unsaved_.empty();
}

NumberMap Storage::load_map(const std::string& name, const FaultFinder& find_fault) {
    NumberMap map;
    const std::optional<std::string> text = load_checked(name, kMaxMapBytes, find_fault ? find_fault : map_fault);
    if (!text) return map;
    const nlohmann::json doc = parse_map_text(*text);
    if (!doc.is_object()) return map;
    for (const auto& [key, value] : doc.items()) {
        if (!value.is_number()) continue;
        const double v = value.get<double>();
        if (std::isfinite(v)) map[key] = v;
    }
    return map;
}

bool Storage::save_map(const std::string& name, const NumberMap& map, const FaultFinder& find_fault) {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : map) {
        if (!std::isfinite(value) || key == kChecksumKey) continue;
        // Whole numbers (every count and score) are written without ".0".
        constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
        if (value == std::floor(value) && std::fabs(value) < kExactIntegers)
            doc[key] = static_cast<std::int64_t>(value);
        else
            doc[key] = value;
    }
    const std::string text = doc.dump(2, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace) + "\n";
    return write_text(name, text, find_fault ? find_fault : map_fault);
}

}  // namespace platform
