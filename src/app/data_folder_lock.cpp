#include "app/data_folder_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#ifndef __EMSCRIPTEN__
#include <sys/file.h>
#endif

namespace app {

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
}

DataFolderLock::Result DataFolderLock::acquire(const std::filesystem::path& dir, std::string& problem) {
#ifdef __EMSCRIPTEN__
    // The browser lets one tab play at a time on its own; node runs are the test harness's.
    (void)dir;
    (void)problem;
    return Result::locked;
#else
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path file = dir / kLockFile;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        problem = "cannot open " + file.string() + ": " + std::strerror(errno);
        return Result::unavailable;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return Result::held_elsewhere;
        problem = "cannot lock " + file.string() + ": " + std::strerror(error);
        return Result::unavailable;
    }
    fd_ = fd;
    return Result::locked;
#endif
}

}  // namespace app
