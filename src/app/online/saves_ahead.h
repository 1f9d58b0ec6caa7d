#pragma once
// The record an online session keeps ahead of the saves. Before any save
// of the session reaches the data folder, the outbox notes how far the
// session has run, the scores it has posted, and every save file as the
// folder held it and as the save will leave it. However a crash, a kill
// or a power cut then interrupts the save, the next start knows the
// frame whose end state the folder holds (or puts that state in place),
// and the session sealed there is exactly what the server will re-run:
// the device is never refused as stale for its own crash.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "replay/replay.h"
#include "replay/service_posts.h"
#include "runtime/storage.h"

namespace app::online {

struct SavesAhead {
    // Each save file's checksum as the folder held it; nullopt: it was missing.
    std::map<std::string, std::optional<std::uint32_t>> before;
    std::vector<SavedFile> after;  // every save file as the commit leaves the folder
};

struct Checkpoint {
    long frame = 0;                 // the session has run this far
    std::vector<ScorePost> scores;  // and posted these
    bool saved_on_exit = false;     // its last save was the one on its way out
    std::optional<SavesAhead> saves;
};

std::string checkpoint_text(const Checkpoint& c);
// Nullopt for anything but what checkpoint_text writes (or an older
// checkpoint, which had the frame and the scores only).
std::optional<Checkpoint> read_checkpoint(const std::string& text);
std::string checkpoint_fault(const std::string& text);

// The folder's save files now, and as `writes` will leave them.
SavesAhead saves_ahead(const std::filesystem::path& data_dir, const std::vector<runtime::FileWrite>& writes);
// The same saves again, as the folder is left by them: nothing changes.
SavesAhead settled(const SavesAhead& saves);

// At the next start, for a session that was interrupted: when the folder
// holds, file by file, what it held before the noted save or what the
// save left, what the save left is put in place. Anything else (the files
// changed since, by other means) is left alone. Says what it did, for the
// log, or "" when the folder held what the save left.
std::string finish_saves(const std::filesystem::path& data_dir, const SavesAhead& saves);

}  // namespace app::online
