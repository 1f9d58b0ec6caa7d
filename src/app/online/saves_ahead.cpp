/*
 * Records a save before it happens and settles the data folder from that record after an
 * interruption. The folder and the pending writes become a SavesAhead, checkpoint_text turns it
 * into JSON, read_checkpoint checks it on the way back, and finish_saves compares the folder with
 * both of its sides. The old side holds checksums, enough to recognise a file; the new side holds
 * full bytes, enough to write it again.
 */
#include "app/online/saves_ahead.h"

#include <nlohmann/json.hpp>

#include "runtime/file_seal.h"

namespace app::online {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::map<std::string, std::string> by_name(const std::vector<SavedFile>& files) {
    std::map<std::string, std::string> out;
    for (const SavedFile& f : files) out[f.name] = f.bytes;
    return out;
}

bool is_carried(const std::string& name) {
    const auto& names = carried_names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

SavesAhead saves_ahead(const fs::path& data_dir, const std::vector<runtime::FileWrite>& writes) {
    SavesAhead s;
    std::map<std::string, std::string> files = by_name(read_saved_files(data_dir));
    // Runs before the pending writes are laid over files, since afterwards the old bytes are gone
    // from the map. Every carried name gets an entry, missing files included.
    for (const std::string& name : carried_names()) {
        const auto it = files.find(name);
        s.before[name] = it == files.end() ? std::nullopt : std::optional<std::uint32_t>(runtime::crc32(it->second));
    }
    // Writes to other names are dropped: read_checkpoint refuses a whole record over one name that
    // is not carried.
    for (const runtime::FileWrite& w : writes)
        if (is_carried(w.name)) files[w.name] = w.bytes;
    for (const auto& [name, bytes] : files) s.after.push_back({name, bytes});
    return s;
}

// Both sides now describe the folder after the save. If a file went from X to Y, its old side
// changes from X's checksum to Y's, so finish_saves no longer takes a folder holding X for an
// unfinished save.
SavesAhead settled(const SavesAhead& saves) {
    SavesAhead s;
    for (const std::string& name : carried_names()) s.before[name] = std::nullopt;
    for (const SavedFile& f : saves.after) s.before[f.name] = runtime::crc32(f.bytes);
    s.after = saves.after;
    return s;
}

std::string checkpoint_text(const Checkpoint& c) {
    json scores = json::array();
    for (const ScorePost& p : c.scores) scores.push_back({{"board", p.board}, {"score", p.score}});
    json j{{"frame", c.frame}, {"scores", scores}, {"saved_on_exit", c.saved_on_exit}};
    if (c.saves) {
        json before = json::object(), after = json::object();
        // Null means the file was missing, which keeps it apart from a file whose checksum is 0.
        for (const auto& [name, sum] : c.saves->before) before[name] = sum ? json(*sum) : json(nullptr);
        // Quoted as a replay quotes them: the bytes come back exactly, whatever they are.
        for (const SavedFile& f : c.saves->after) after[f.name] = quote_bytes(f.bytes);
        j["saves"] = {{"before", before}, {"after", after}};
    }
    return j.dump();
}

std::optional<Checkpoint> read_checkpoint(const std::string& text) {
    const json j = json::parse(text, nullptr, false);
    if (!j.is_object() || !j.contains("frame") || !j["frame"].is_number_integer() || !j.contains("scores") ||
        !j["scores"].is_array())
        return std::nullopt;
    Checkpoint c;
    c.frame = j["frame"].get<long>();
    if (c.frame < 0) return std::nullopt;
    for (const json& p : j["scores"]) {
        if (!p.is_object() || !p.contains("board") || !p["board"].is_string() || !p.contains("score") ||
            !p["score"].is_number())
            return std::nullopt;
        c.scores.push_back({p["board"].get<std::string>(), p["score"].get<double>()});
    }
    if (j.contains("saved_on_exit")) {
        if (!j["saved_on_exit"].is_boolean()) return std::nullopt;
        c.saved_on_exit = j["saved_on_exit"].get<bool>();
    }
    if (!j.contains("saves")) return c;
    const json& saves = j["saves"];
    if (!saves.is_object() || !saves.contains("before") || !saves["before"].is_object() || !saves.contains("after") ||
        !saves["after"].is_object())
        return std::nullopt;
    SavesAhead s;
    for (const auto& [name, sum] : saves["before"].items()) {
        if (!is_carried(name)) return std::nullopt;
        // -1 is not unsigned and 4294967296 is one past the limit, so either refuses the record.
        // The range is checked first because the cast would turn the latter into 0.
        if (sum.is_null())
            s.before[name] = std::nullopt;
        else if (sum.is_number_unsigned() && sum.get<std::uint64_t>() <= 0xFFFFFFFFu)
            s.before[name] = static_cast<std::uint32_t>(sum.get<std::uint64_t>());
        else
            return std::nullopt;
    }
    for (const auto& [name, quoted] : saves["after"].items()) {
        if (!is_carried(name) || !quoted.is_string()) return std::nullopt;
        std::optional<std::string> bytes = unquote_bytes(quoted.get<std::string>());
        if (!bytes) return std::nullopt;
        s.after.push_back({name, std::move(*bytes)});
    }
    c.saves = std::move(s);
    return c;
}

std::string checkpoint_fault(const std::string& text) {
    return read_checkpoint(text) ? "" : "it is not a session's checkpoint";
}

std::string finish_saves(const fs::path& data_dir, const SavesAhead& saves) {
    const std::map<std::string, std::string> now = by_name(read_saved_files(data_dir));
    const std::map<std::string, std::string> after = by_name(saves.after);
    bool behind = false;
    // Judges the files before writing one. If A already has its new bytes and B still its old
    // ones, A is skipped, B sets behind and the loop goes on; a file matching neither side returns
    // at once with the folder untouched.
    for (const std::string& name : carried_names()) {
        const auto is = now.find(name);
        const auto will = after.find(name);
        const bool as_after =
            (is == now.end()) == (will == after.end()) && (is == now.end() || is->second == will->second);
        if (as_after) continue;
        const auto was = saves.before.find(name);
        const std::optional<std::uint32_t> before = was == saves.before.end() ? std::nullopt : was->second;
        const bool as_before = is == now.end() ? !before : (before && runtime::crc32(is->second) == *before);
        if (!as_before) return "the saves changed after the interrupted session's last save; they are left as they are";
        behind = true;
    }
    if (!behind) return "";
    runtime::Storage storage(data_dir);
    std::string failed;
    // Writes the full new side, files already finished included. One failure does not stop the
    // rest; its error joins the returned line.
    for (const SavedFile& f : saves.after)
        if (std::string error; !storage.put_exact(f.name, f.bytes, error)) failed += "; " + error;
    return "the interrupted session's last save had not reached every file; finished it" + failed;
}

}  // namespace app::online
