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

std::string Storage::map_fault(const std::string& text) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return "it is empty";
    if (nesting_depth(text, kMaxNesting) > kMaxNesting) return "it is nested too deeply";
    const nlohmann::json doc = parse_map_text(text);
    if (doc.is_discarded()) return "it is not valid JSON";
    if (!doc.is_object()) return "it is not a JSON object";
    return "";
}

Storage::Storage(fs::path data_dir, LogFn log, TimeFn now)
    : dir_(std::move(data_dir)),
      log_(log ? std::move(log) : LogFn(log_line)),
      now_(now ? std::move(now) : TimeFn([] { return std::time(nullptr); })) {}

bool Storage::valid_name(const std::string& name, const char* action) const {
    const bool ok = !name.empty() && name != "." && name.find("..") == std::string::npos &&
                    name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
    if (!ok) log_(std::string("refused to ") + action + " \"" + name + "\": not a plain file name");
    return ok;
}

bool Storage::exists(const std::string& name) const {
    if (!valid_name(name, "look for")) return false;
    std::error_code ec;
    return fs::exists(path_of(name), ec);
}

Storage::ReadResult Storage::read_file(const std::string& name, std::size_t max_bytes) const {
    return read_regular_file(path_of(name), max_bytes);
}

std::optional<std::string> Storage::read_text(const std::string& name, std::size_t max_bytes) {
    if (!valid_name(name, "read")) return std::nullopt;
    return read_file(name, max_bytes).text;
}

bool Storage::ensure_dir(std::string& failed) {
    std::error_code ec;
    if (fs::is_directory(dir_, ec)) return true;
    fs::create_directories(dir_, ec);
    if (fs::is_directory(dir_)) return true;
    failed = "could not create the data folder " + dir_.string() + ": " +
             (ec ? ec.message() : std::string("a file is in the way"));
    return false;
}

// A full disk or a read-only folder fails every save the same way: the
// first failure of a file is logged, the repeats are not, until a save of
// that file works again.
void Storage::note_save(const std::string& name, const std::string& failed) {
    if (failed.empty()) {
        failing_saves_.erase(name);
        return;
    }
    if (!failing_saves_.insert(name).second) return;
    log_(failed + " (not repeated while saving " + name + " keeps failing)");
}

// Writes a temporary file, makes it durable, then renames it over `name`:
// at every instant the folder holds either the old file or the complete new
// one. The temporary name is this process's own and the file is created
// fresh (never opened through a link or over something already there), so
// two writers, or a planted link, cannot mix into what is saved.
bool Storage::replace_file(const std::string& name, const std::string& text, std::string& error) {
    const fs::path target = path_of(name);
    ::unlink(path_of(name + ".tmp").c_str());  // the fixed name older versions wrote through
    fs::path tmp;
    std::string failed;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = path_of(name + kTemporaryMark + std::to_string(::getpid()) + "-" + std::to_string(++temporaries_));
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        failed = "cannot create " + tmp.string() + ": " + errno_text();
        error = "could not save " + target.string() + ": " + failed;
        return false;  // nothing of ours to remove: what is there is not ours
    }
    if (!write_all(fd, text))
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
    ReadResult main = read_file(name, max_bytes);
    if (!main.found) return restore_missing(name, max_bytes, find_fault);
    std::string problem = main.problem;
    if (main.text && find_fault) problem = find_fault(*main.text);
    if (problem.empty()) return main.text;

    std::string line = path_of(name).string() + " could not be loaded (" + problem + "); ";
    std::string aside_error;
    const std::optional<fs::path> kept = set_aside(name, aside_error);
    line += kept ? "kept it as " + kept->string() : "could not move it aside (" + aside_error + "), left it in place";

    const std::string bak_name = name + ".bak";
    const fs::path bak = path_of(bak_name);
    const ReadResult backup = read_file(bak_name, max_bytes);
    const bool backup_good = backup.text && (!find_fault || find_fault(*backup.text).empty());
    if (!backup_good) {
        line += "; no good backup, starting empty";
    } else if (!kept) {
        // Restoring would overwrite the only copy of the damaged file.
        line += "; using the backup " + bak.string() + " without restoring it";
    } else if (std::string restore_error; replace_file(name, *backup.text, restore_error)) {
        line += "; restored the backup " + bak.string();
    } else {
        line += "; using the backup " + bak.string() + " (could not restore it: " + restore_error + ")";
    }
    log_(line);
    return backup_good ? backup.text : std::nullopt;
}

// The main file is gone (deleted by hand, or a kill or a full disk came
// between setting a damaged file aside and restoring its backup): a good
// backup takes its place, so that the next save builds on it instead of
// on nothing.
std::optional<std::string> Storage::restore_missing(const std::string& name, std::size_t max_bytes,
                                                    const FaultFinder& find_fault) {
    const std::string bak_name = name + ".bak";
    const ReadResult backup = read_file(bak_name, max_bytes);
    if (!backup.text || (find_fault && !find_fault(*backup.text).empty())) return std::nullopt;
    const std::string start = path_of(name).string() + " is missing; ";
    if (std::string restore_error; replace_file(name, *backup.text, restore_error)) {
        missing_reported_.erase(name);
        log_(start + "restored its backup " + path_of(bak_name).string());
    } else if (missing_reported_.insert(name).second) {
        log_(start + "using its backup " + path_of(bak_name).string() + " (could not restore it: " + restore_error +
             "; not repeated while that keeps failing)");
    }
    return backup.text;
}

bool Storage::write_text(const std::string& name, const std::string& text, const FaultFinder& find_fault) {
    if (!valid_name(name, "save")) return false;
    if (std::string failed; !ensure_dir(failed)) {
        note_save(name, failed);
        return false;
    }

    std::string backup_failed;
    const ReadResult previous = read_file(name, kMaxMapBytes);
    if (previous.found) {
        std::string problem = previous.problem;
        if (previous.text && find_fault) problem = find_fault(*previous.text);
        if (problem.empty()) {
            const ReadResult old_backup = read_file(name + ".bak", kMaxMapBytes);
            if (old_backup.text != previous.text) replace_file(name + ".bak", *previous.text, backup_failed);
        } else {
            std::string error;
            const std::optional<fs::path> kept = set_aside(name, error);
            log_(path_of(name).string() + " was damaged (" + problem + "); " +
                 (kept ? "kept it as " + kept->string() : "could not move it aside (" + error + ")") +
                 " before saving over it");
        }
    }
    std::string failed;
    const bool saved = replace_file(name, text, failed);
    // One cause (a full disk, a read-only folder) usually fails both writes; one line tells it.
    note_save(name, saved ? backup_failed : failed);
    return saved;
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
        if (!std::isfinite(value)) continue;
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
