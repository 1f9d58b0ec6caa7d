/*
 * Reads a file into a FileRead in two ways. The strict reader checks the type by path, opens,
 * checks it again on the descriptor, then reads and refuses a file over the limit outright. The
 * other opens directly and keeps whatever prefix it got, even when a read fails. Both close the
 * descriptor themselves.
 */
#include "runtime/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace runtime {

namespace {

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

}  // namespace

std::string size_text(std::size_t bytes) {
    // The largest unit that divides evenly wins, so nothing is rounded: 1572864 is not a whole
    // number of MiB and gives "1536 KiB", while 1500 gives "1500 bytes".
    if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
    if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
    return std::to_string(bytes) + " bytes";
}

FileRead read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
    FileRead r;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // A missing name, or a path that runs through something that is not a folder, leaves found
        // false and problem empty; other failures count as found.
        if (errno == ENOENT || errno == ENOTDIR) return r;
        r.found = true;
        r.problem = std::string("it cannot be looked at: ") + std::strerror(errno);
        return r;
    }
    r.found = true;
    auto refuse = [&](mode_t mode) {
        const std::string kind = kind_of(mode);
        r.problem = kind == "not a regular file" ? "it is not a regular file" : "it is " + kind + ", not a file";
    };
    if (!S_ISREG(st.st_mode)) {
        refuse(st.st_mode);
        return r;
    }
    // Non-blocking, so that a FIFO swapped in after the look above cannot
    // hold the open; the type is checked again on what was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        r.problem = std::string("it cannot be opened: ") + std::strerror(errno);
        return r;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        refuse(st.st_mode);
        ::close(fd);
        return r;
    }
    // Reading one byte past the limit tells a too-large file from one that
    // is exactly at it, without ever holding more than that in memory.
    std::string text;
    char buf[16 * 1024];
    while (text.size() <= max_bytes) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            r.problem = std::string("it cannot be read: ") + std::strerror(errno);
            ::close(fd);
            return r;
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (text.size() > max_bytes) {
        r.problem = "it is larger than " + size_text(max_bytes);
        return r;
    }
    // Text is set only here, so a refused or failed read never hands out partial bytes.
    r.text = std::move(text);
    return r;
}

FileRead read_file_start(const std::filesystem::path& path, std::size_t max_bytes) {
    FileRead r;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return r;
    r.found = true;
    std::string text(max_bytes, '\0');
    std::size_t done = 0;
    while (done < max_bytes) {
        const ssize_t n = ::read(fd, text.data() + done, max_bytes - done);
        // Must come before the n <= 0 test, or an interrupted read would end the loop early.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) r.problem = std::string("it cannot be read: ") + std::strerror(errno);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Cuts off the zero fill past what was read: a 40-byte file with a limit of 100 leaves a text
    // of 40.
    text.resize(done);
    r.text = std::move(text);
    return r;
}

}  // namespace runtime
