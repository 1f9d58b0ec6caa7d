/*
 * Keeps named files in a data folder, with two maps in memory in front of the disk. A save is
 * sealed, entered in unsaved_ and known_ under a new serial, and leaves unsaved_ once a write
 * reports that same serial as done. A checked load asks unsaved_ first, then the file, then
 * known_, and last the .bak copy. commit() gathers what is pending into one batch for folder_,
 * written on the spot or on the writer's thread. Background results come back through the
 * mutex-guarded written_ lists, and settle_background() carries them into the maps on the calling
 * thread.
 */
#include "runtime/storage.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "runtime/file_read.h"
#include "runtime/file_seal.h"
#include "runtime/log_line.h"
#include "runtime/save_writer.h"

namespace runtime {
namespace fs = std::filesystem;

namespace {

// Wider than JSON's number grammar: "1-2" is taken as one token too, and strtod below decides
// whether a token is a whole number.
bool is_number_char(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// nlohmann refuses a whole document over one number too large for a double
// (1e999). Such a value should only be skipped like any other non-number, so
// each overflowing number outside strings becomes null before parsing.
std::string null_overflowing_numbers(const std::string& text) {
    std::string out;
    // Enough for the whole result: a number needs at least five characters to overflow (1e309),
    // and "null" has four.
    out.reserve(text.size());
    bool in_string = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (in_string) {
            out += c;
            // The character after a backslash is copied along unseen, so that \" does not end the
            // string.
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
            // A copy of its own, so that strtod stops at the token's end and not further on in the
            // text.
            const std::string token = text.substr(i, end - i);
            char* parsed_end = nullptr;
            const double v = std::strtod(token.c_str(), &parsed_end);
            const bool whole = parsed_end == token.c_str() + token.size();
            // 1e999 and -1e999 parse to an infinity and become null; 1e-999 underflows instead and
            // stays. A token strtod takes only in part, such as 1e999-, also stays, for the parser
            // to refuse.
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
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            // For [[1],{}] the depth runs 1, 2, 1, 2, so the answer is 2.
            deepest = std::max(deepest, ++depth);
            // One level past the limit settles the question, so the result is never more than
            // limit + 1.
            if (deepest > limit) break;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

// With exceptions off, text that is not JSON gives a discarded value instead of a throw; callers
// test for it with is_discarded() or is_object().
nlohmann::json Storage::parse_map_text(const std::string& text) {
    return nlohmann::json::parse(null_overflowing_numbers(text), nullptr, /*allow_exceptions=*/false);
}

bool Storage::nested_too_deeply(const std::string& text) {
    // The count stops at kMaxNesting + 1: 32 levels pass, and the 33rd is too many.
    return nesting_depth(text, kMaxNesting) > kMaxNesting;
}

// Nesting is measured on the raw text, before a document is built from it. The discarded test has
// to precede the object test, since a discarded value is no object either and would get the wrong
// reason.
std::string Storage::map_fault(const std::string& text) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return "it is empty";
    if (nested_too_deeply(text)) return "it is nested too deeply";
    const nlohmann::json doc = parse_map_text(text);
    if (doc.is_discarded()) return "it is not valid JSON";
    if (!doc.is_object()) return "it is not a JSON object";
    return "";
}

// folder_ is shared because the jobs commit() hands to the writer hold it as well.
Storage::Storage(fs::path data_dir, LogFn log, TimeFn now)
    : folder_(std::make_shared<SaveFolder>(std::move(data_dir), log ? std::move(log) : LogFn(log_line),
                                           now ? std::move(now) : TimeFn([] { return std::time(nullptr); }))) {}

// Defaulted here and not in the header, where SaveWriter is only declared: destroying a unique_ptr
// to it needs the complete type. The source is left with a null folder_, which the destructor
// checks.
Storage::Storage(Storage&&) noexcept = default;

// Waits first, so that saves just finished leave unsaved_ before the rest is named. Nothing is
// tried again here: saves still held or failed earlier need a flush() before this point.
Storage::~Storage() {
    if (!folder_) return;  // moved from
    wait_for_writes();
    folder_->tell_repeats();
    if (unsaved_.empty()) return;
    std::string names;
    for (const auto& [name, u] : unsaved_) names += (names.empty() ? "" : ", ") + path_of(name).string();
    folder_->log("could not save " + names + " before the game ended (see above)");
}

// Where no writer is available writer_ stays null, and every commit writes on the calling thread.
// A second call changes nothing.
void Storage::write_in_background() {
    if (SaveWriter::kAvailable && !writer_) writer_ = std::make_unique<SaveWriter>();
}

void Storage::wait_for_writes() {
    if (!writer_) return;
    // Settling comes after the wait, so the maps already show each result when this returns.
    writer_->wait_idle();
    settle_background();
}

void Storage::after_writes(std::function<void()> job) {
    if (writer_)
        writer_->submit(std::move(job));
    else
        job();
}

// If save 5 of a file is reported done after save 6 came in, the serials differ and save 6 stays
// in unsaved_.
void Storage::settle(const std::vector<SaveDone>& done) {
    for (const SaveDone& d : done)
        // A newer save of the same file came in meanwhile: that one still waits.
        if (const auto u = unsaved_.find(d.name); u != unsaved_.end() && u->second.serial == d.serial)
            unsaved_.erase(u);
}

// True for this very serial only: a newer save of the same name counts as not in flight and goes
// into the next batch.
bool Storage::in_flight(const std::string& name, std::uint64_t serial) const {
    const auto f = in_flight_.find(name);
    return f != in_flight_.end() && f->second == serial;
}

void Storage::settle_background() {
    std::vector<SaveDone> tried, done;
    {
        // The lock covers just the two swaps; the maps are changed after it is released.
        std::lock_guard lock(written_->mutex);
        tried.swap(written_->tried);
        done.swap(written_->done);
    }
    // `tried` includes the saves that failed: they leave in_flight_ so that a later commit may
    // take them again, but stay in unsaved_. The serial test keeps an older batch from clearing
    // the mark of a newer one.
    for (const SaveDone& t : tried)
        if (in_flight(t.name, t.serial)) in_flight_.erase(t.name);
    settle(done);
}

bool Storage::valid_name(const std::string& name, const char* action) const {
    // ".." is refused anywhere, so "a..b" fails too. The length 3 is given because the set
    // contains a NUL, which would otherwise end it.
    const bool ok = !name.empty() && name != "." && name.find("..") == std::string::npos &&
                    name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
    if (!ok) folder_->log(std::string("refused to ") + action + " \"" + name + "\": not a plain file name");
    return ok;
}

bool Storage::exists(const std::string& name) const {
    if (!valid_name(name, "look for")) return false;
    // A save not yet on the disk counts as existing, in step with what the reads return.
    if (unsaved_.count(name)) return true;
    std::error_code ec;
    return fs::exists(path_of(name), ec);
}

std::optional<std::string> Storage::held_content(const std::string& name) const {
    if (const auto u = unsaved_.find(name); u != unsaved_.end()) return unseal(u->second.bytes).content;
    if (const auto k = known_.find(name); k != known_.end()) return unseal(k->second).content;
    return std::nullopt;
}

// Unlike load_checked() this leaves known_ alone, so a file read only this way is not written back
// if it vanishes.
std::optional<std::string> Storage::read_text(const std::string& name, std::size_t max_bytes) {
    if (!valid_name(name, "read")) return std::nullopt;
    if (const auto u = unsaved_.find(name); u != unsaved_.end()) return unseal(u->second.bytes).content;
    const FileRead r = read_regular_file(path_of(name), max_bytes);
    if (!r.text) return std::nullopt;
    return unseal(*r.text).content;
}

bool Storage::put_exact(const std::string& name, const std::string& bytes, std::string& error) {
    if (!valid_name(name, "save")) {
        error = "not a plain file name: " + name;
        return false;
    }
    wait_for_writes();  // a write of it under way would land after this
    bool made = false;
    if (!folder_->ensure_dir(made, error)) return false;
    if (!folder_->replace_file(name, bytes, error)) return false;
    // Dropped only after the replace succeeded: on failure the pending save is still there to be
    // tried again.
    unsaved_.erase(name);
    known_[name] = bytes;
    return true;
}

bool Storage::remove(const std::string& name) {
    if (!valid_name(name, "remove")) return false;
    wait_for_writes();  // a write of it under way would bring it back
    // Both maps must forget the name: an entry in unsaved_ would be written by the next commit,
    // and one in known_ would come back if the folder vanished.
    unsaved_.erase(name);
    known_.erase(name);
    std::error_code ec;
    bool gone = true;
    for (const std::string& file : {name, name + ".bak"}) {
        // A file that is not there sets no error and so counts as gone; an error on the first does
        // not stop the attempt on the second.
        fs::remove(path_of(file), ec);
        gone = gone && !ec;
    }
    if (durable()) folder_->sync_dir();
    return gone;
}

int Storage::remove_leftover_temporaries() {
    wait_for_writes();  // the writer's own are no leftovers
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        // Matches "a.tmp" but not a file named just ".tmp".
        const bool old_style = file.size() > 4 && file.compare(file.size() - 4, 4, ".tmp") == 0;
        if (!old_style && file.find(kTemporaryMark) == std::string::npos) continue;
        // An error code of its own: a failure on one entry must not end the loop, which stops on
        // `ec`.
        std::error_code type_ec;
        // is_regular_file() follows links, so a link to a file would pass without the second test.
        if (!it->is_regular_file(type_ec) || it->is_symlink(type_ec)) continue;
        if (fs::remove(it->path(), type_ec)) ++removed;
    }
    return removed;
}

std::optional<std::string> Storage::load_checked(const std::string& name, std::size_t max_bytes,
                                                 const FaultFinder& find_fault) {
    if (!valid_name(name, "load")) return std::nullopt;
    // A pending save is returned as it is, without the size limit or `find_fault`.
    if (const auto u = unsaved_.find(name); u != unsaved_.end()) return unseal(u->second.bytes).content;
    const Found main = folder_->look_at(name, max_bytes, find_fault);
    if (main.bytes) {
        // known_ keeps the sealed bytes, checksum included, so they can be written back unchanged;
        // the caller gets the content alone.
        known_[name] = *main.bytes;
        // The same key as in recover_damaged(): a good load ends the trouble reported there.
        folder_->trouble_over("load " + name);
        return main.content;
    }
    if (main.exists) return recover_damaged(name, main, max_bytes, find_fault);
    if (const auto k = known_.find(name); k != known_.end()) {
        // Gone while the game ran (the folder removed, the file deleted):
        // what the game last read or wrote is newer than any backup.
        folder_->trouble(
            "gone " + name, "keeping " + path_of(name).string(),
            path_of(name).string() + " is gone from the data folder; it is written again from what the game holds");
        // A new serial and fresh_ make this an ordinary new save, which the commit below takes up;
        // while writes are held it waits for the caller's commit().
        unsaved_[name] = PendingSave{k->second, find_fault, false, ++serials_};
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
    // Without a value the damaged file is still in its place, which decides below whether the
    // backup may be written over it.
    const std::optional<fs::path> kept = folder_->set_aside(name, aside_error);
    line += kept ? "kept it as " + kept->string() : "could not move it aside (" + aside_error + "), left it in place";
    const std::string key = "load " + name;

    // What the game read or wrote of it in this run is newer than the backup.
    if (const auto k = known_.find(name); k != known_.end()) {
        unsaved_[name] = PendingSave{k->second, find_fault, false, ++serials_};
        fresh_ = true;
        folder_->trouble(key, "loading " + path_of(name).string(), line + "; writing back what the game holds");
        if (!holding_) commit();
        return unseal(k->second).content;
    }

    const std::string bak_name = name + ".bak";
    const fs::path bak = path_of(bak_name);
    // The backup must pass the same size limit and `find_fault` as the main file.
    const Found backup = folder_->look_at(bak_name, max_bytes, find_fault);
    if (!backup.bytes) {
        line += "; no good backup, starting empty";
    } else if (!kept) {
        // Restoring would overwrite the only copy of the damaged file.
        line += "; using the backup " + bak.string() + " without restoring it";
    } else if (std::string restore_error; folder_->replace_file(name, *backup.bytes, restore_error)) {
        line += "; restored the backup " + bak.string();
    } else {
        line += "; using the backup " + bak.string() + " (could not restore it: " + restore_error + ")";
    }
    folder_->trouble(key, "loading " + path_of(name).string(), line);
    if (!backup.bytes) return std::nullopt;
    // Noted even when the restore failed, so that the game's later loads and commits have these
    // bytes to write back.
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
    const Found backup = folder_->look_at(bak_name, max_bytes, find_fault);
    // Nothing is logged here: with no good backup, the file looks the same as one that was never
    // saved.
    if (!backup.bytes) return std::nullopt;
    const std::string start = path_of(name).string() + " is missing; ";
    if (std::string restore_error; folder_->replace_file(name, *backup.bytes, restore_error)) {
        folder_->trouble_over("restore " + name);
        folder_->log(start + "restored its backup " + path_of(bak_name).string());
    } else {
        folder_->trouble("restore " + name, "restoring " + path_of(name).string(),
                         start + "using its backup " + path_of(bak_name).string() +
                             " (could not restore it: " + restore_error + ")");
    }
    known_[name] = *backup.bytes;
    return backup.content;
}

bool Storage::write_text(const std::string& name, const std::string& text, const FaultFinder& find_fault,
                         bool copy_too) {
    if (!valid_name(name, "save")) return false;
    std::string bytes = seal(text);
    known_[name] = bytes;
    // Takes the place of an older pending save of the name; with the new serial, a late report on
    // the old one cannot remove it.
    unsaved_[name] = PendingSave{std::move(bytes), find_fault, copy_too, ++serials_};
    fresh_ = true;
    if (holding_) return true;
    commit();
    return unsaved_.count(name) == 0;
}

bool Storage::commit() {
    return commit(false);
}

bool Storage::flush() {
    // Takes failed saves along but not those in flight. Without a writer the result is final; with
    // one, only unsaved_ after the wait tells whether all of it, earlier batches included, reached
    // the disk.
    const bool handed = commit(true);
    if (!writer_) return handed;
    wait_for_writes();
    return unsaved_.empty();
}

bool Storage::commit(bool retry_failed) {
    holding_ = false;
    // Must come before the checks below: finished saves leave unsaved_, and failed ones lose their
    // in-flight mark and can be picked again.
    settle_background();
    if (unsaved_.empty()) return true;
    // Saves that failed before are tried again along with new ones, not on
    // every frame while the disk stays full.
    if (!fresh_ && !retry_failed) return false;
    fresh_ = false;
    SaveBatch batch{{}, {}, max_bytes_, false};
    // try_emplace keeps pending saves as they are and adds only the other known files. With a and
    // b known and b pending, only a is added. Serials used up by failed insertions do no harm,
    // since serials are compared only for equality.
    if (std::error_code ec; !fs::is_directory(dir(), ec)) {
        // The folder went while the game ran: everything it holds goes back.
        for (const auto& [name, bytes] : known_)
            if (unsaved_.try_emplace(name, PendingSave{bytes, {}, false, ++serials_}).second)
                batch.writes_back_all = true;
    }
    std::vector<SaveDone> tried;
    for (const auto& [name, save] : unsaved_) {
        if (in_flight(name, save.serial)) continue;
        // A copy: unsaved_ keeps the save for reads and further tries until it is reported done.
        batch.saves.emplace(name, save);
        tried.push_back({name, save.serial});
    }
    if (batch.saves.empty()) return true;  // all of it is being written
    if (commit_hook_) batch.before = commit_hook_();
    if (!writer_) {
        // Written before this returns, so the result is settled directly and in_flight_ is not
        // needed.
        settle(folder_->write(batch));
        return unsaved_.empty();
    }
    // Has to run before submit(), which moves `tried` into the job.
    for (const SaveDone& t : tried) in_flight_[t.name] = t.serial;
    // The job holds folder_ and written_ by shared pointer and not `this`, so the Storage may be
    // moved while a batch is under way.
    writer_->submit(
        [folder = folder_, written = written_, batch = std::move(batch), tried = std::move(tried)]() mutable {
            // Written before the lock is taken, so settle_background() never waits on the disk for
            // it.
            std::vector<SaveDone> done = folder->write(batch);
            std::lock_guard lock(written->mutex);
            written->tried.insert(written->tried.end(), tried.begin(), tried.end());
            written->done.insert(written->done.end(), done.begin(), done.end());
        });
    return true;
}

NumberMap Storage::load_map(const std::string& name, const FaultFinder& find_fault) {
    NumberMap map;
    const std::optional<std::string> text = load_checked(name, kMaxMapBytes, find_fault ? find_fault : map_fault);
    if (!text) return map;
    const nlohmann::json doc = parse_map_text(*text);
    // Needed although map_fault checks it: a caller's own `find_fault` may accept other JSON, and
    // a pending save comes back unjudged.
    if (!doc.is_object()) return map;
    for (const auto& [key, value] : doc.items()) {
        // Drops strings, nested values and the nulls that stand for overflowing numbers; the other
        // entries still load.
        if (!value.is_number()) continue;
        const double v = value.get<double>();
        if (std::isfinite(v)) map[key] = v;
    }
    return map;
}

bool Storage::save_map(const std::string& name, const NumberMap& map, const FaultFinder& find_fault) {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : map) {
        // An entry under kChecksumKey is left out, as that name is reserved for the checksum.
        if (!std::isfinite(value) || key == kChecksumKey) continue;
        // Whole numbers (every count and score) are written without ".0".
        constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
        // 3.0 is written as 3 and 2.5 stays a double. Below 2^53 the cast is exact and well within
        // int64_t; larger values stay doubles. -0 passes the test and is written as 0.
        if (value == std::floor(value) && std::fabs(value) < kExactIntegers)
            doc[key] = static_cast<std::int64_t>(value);
        else
            doc[key] = value;
    }
    // With `replace`, bytes in a key that are not valid UTF-8 become the replacement character; by
    // default dump() would throw on them.
    const std::string text = doc.dump(2, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace) + "\n";
    return write_text(name, text, find_fault ? find_fault : map_fault);
}

}  // namespace runtime
