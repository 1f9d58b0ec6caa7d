/*
 * Decides whether the server's verified saves should replace this device's, and does the swap. It
 * works on the bodies of answers fetched by the caller, and a body that is not the expected JSON
 * leaves the files alone. Differing saves are moved into a folder of their own before the server's
 * are written.
 */
#include "app/online/saves_handover.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "app/online/session_outbox.h"
#include "app/replay.h"
#include "app/saves_text.h"

namespace app::online {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

}  // namespace

bool wants_server_saves(long long last_session, bool outbox_empty) {
    return last_session > 0 && outbox_empty;
}

// An empty or broken body reads as not queued, so a caller that must tell the two apart checks the
// HTTP status first.
bool session_still_queued(const std::string& status_body) {
    const json s = json::parse(status_body, nullptr, false);
    return s.is_object() && s.value("status", "") == "queued";
}

std::string take_server_saves(const fs::path& data_dir, const std::string& status_body, const std::string& saves_body) {
    const json status = json::parse(status_body, nullptr, false);
    if (!status.is_object() || !status.contains("status") || status.value("status", "") == "queued") return "";
    const json saves = json::parse(saves_body, nullptr, false);
    if (!saves.is_object() || !saves.contains("saves") || !saves["saves"].is_string()) return "";
    const std::string server = saves["saves"].get<std::string>();
    const std::vector<SavedFile> ours = read_saved_files(data_dir);
    // Identical saves need no swap, which also keeps later starts from making a new folder each
    // time.
    if (saves_text(ours) == server) return "";
    const fs::path aside =
        data_dir / ("replaced-saves-" + std::to_string(std::chrono::system_clock::now().time_since_epoch().count()));
    std::error_code ec;
    fs::create_directories(aside, ec);
    for (const SavedFile& f : ours) {
        fs::copy_file(data_dir / f.name, aside / f.name, fs::copy_options::overwrite_existing, ec);
        // Removed because the server's set may lack this file, and a leftover would mix the two
        // sets.
        fs::remove(data_dir / f.name, ec);
    }
    std::string failed;
    // One failed write does not stop the rest; each is named in the returned text.
    for (const SavedFile& f : saves_from_text(server))
        if (!write_file_durably(data_dir / f.name, f.bytes)) failed += "; cannot write " + (data_dir / f.name).string();
    const std::string why = status.value("status", "") == "refused"
                                ? "the last session was refused: " + status.value("message", std::string())
                                : std::string("this device's saves are not the ones the services verified");
    return why + "; took the services' verified saves (this device's are kept in " + aside.string() + ")" + failed;
}

}  // namespace app::online
