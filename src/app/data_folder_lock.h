#pragma once
// One copy of the game at a time on a data folder. Two copies would each
// write their own view of the progress over the other's; so the desktop
// game holds an advisory lock on a file in the folder for as long as it
// runs. The system lets go of it when the process ends, however it ends.

#include <filesystem>
#include <string>

#include "replay/player_files.h"

namespace app {

class DataFolderLock {
public:
    enum class Result { locked, held_elsewhere, unavailable };

    DataFolderLock() = default;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    ~DataFolderLock();

    // Makes the folder if needed and takes the lock without waiting.
    // `held_elsewhere`: another process holds it. `unavailable`: the lock
    // file cannot be made or locked (a read-only folder); `problem` says why.
    Result acquire(const std::filesystem::path& dir, std::string& problem);

private:
    int fd_ = -1;
};

}  // namespace app
