/*
 * Replaces the device's save files with the ones the services answered with, keeping a copy of the
 * old ones. Two small checks tell the caller when to ask and whether to wait; take_server_saves
 * then parses both answers, compares, copies aside, overwrites and finally deletes what the server
 * lacks. That order matters, because until the copy is complete no save file in the data folder
 * has changed.
 */
#include "app/online/saves_handover.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "replay/replay.h"
#include "replay/saves_text.h"
#include "runtime/storage.h"

namespace app::online {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Keeps `files` in a folder of their own, each written whole and read back.
bool keep_aside(const fs::path& aside, const std::vector<SavedFile>& files, std::string& error) {
    runtime::Storage storage(aside, [](const std::string&) {});
    for (const SavedFile& f : files) {
        if (!storage.put_exact(f.name, f.bytes, error)) return false;
        // Reads the copy again because the original may be overwritten next; a mismatch ends the
        // takeover just as a failed write does.
        const runtime::FileRead back = runtime::read_regular_file(aside / f.name, f.bytes.size());
        if (back.text != f.bytes) {
            error = "the copy of " + f.name + " in " + aside.string() + " does not read back";
            return false;
        }
    }
    return true;
}

}  // namespace

bool wants_server_saves(long long last_session, bool outbox_empty) {
    return last_session > 0 && outbox_empty;
}

// An answer that is no JSON object also gives false, so false alone does not mean a verdict was
// reached.
bool session_still_queued(const std::string& status_body) {
    const json s = json::parse(status_body, nullptr, false);
    return s.is_object() && s.value("status", "") == "queued";
}

std::string take_server_saves(const fs::path& data_dir, const std::string& status_body, const std::string& saves_body) {
    const json status = json::parse(status_body, nullptr, false);
    if (!status.is_object() || !status.contains("status") || status.value("status", "") == "queued") return "";
    const json saves = json::parse(saves_body, nullptr, false);
    if (!saves.is_object() || !saves.contains("saves") || !saves["saves"].is_string()) return "";
    const std::vector<SavedFile> server = saves_from_text(saves["saves"].get<std::string>());
    const std::vector<SavedFile> ours = read_saved_files(data_dir);
    // Equal saves end here, so no new aside folder is made when there is nothing to swap.
    if (same_saves(ours, server)) return "";

    // This device's saves go aside first, whole; only then are the server's
    // put in their place, each file atomically. A full disk stops it before
    // anything of the device's is changed.
    const fs::path aside =
        data_dir / ("replaced-saves-" + std::to_string(std::chrono::system_clock::now().time_since_epoch().count()));
    // A partial copy is removed again; its files are still in the data folder.
    if (std::string error; !keep_aside(aside, ours, error)) {
        std::error_code ec;
        fs::remove_all(aside, ec);
        return "cannot keep this device's saves aside (" + error +
               "), so the services' verified saves were not taken; this device's stay as they are";
    }
    runtime::Storage storage(data_dir, [](const std::string&) {});
    std::string failed;
    for (const SavedFile& f : server)
        if (std::string error; !storage.put_exact(f.name, f.bytes, error)) failed += "; " + error;
    // Deletes only after every write succeeded. With a and b here and only a from the server, a is
    // overwritten and b removed; had writing a failed, b would stay.
    if (failed.empty())
        for (const SavedFile& f : ours) {
            const bool theirs =
                std::any_of(server.begin(), server.end(), [&](const SavedFile& s) { return s.name == f.name; });
            std::error_code ec;
            if (!theirs) fs::remove(data_dir / f.name, ec);  // kept aside above
        }
    const std::string why = status.value("status", "") == "refused"
                                ? "the last session was refused: " + status.value("message", std::string())
                                : std::string("this device's saves are not the ones the services verified");
    return why + "; took the services' verified saves (this device's are kept in " + aside.string() + ")" + failed;
}

}  // namespace app::online
