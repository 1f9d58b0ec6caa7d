/*
 * Advances an offset by what each write accepted; a zero return counts as failure, and empty input
 * succeeds without a call.
 */
#include "runtime/file_write.h"

#include <unistd.h>

#include <cerrno>

namespace runtime {

bool write_all(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace runtime
