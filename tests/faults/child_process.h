#pragma once
// Runs part of a test in a child process, so that what it changes about the
// process (a file-size limit, the user it runs as) stays there. The child
// reports back as text; a crash reads as a report of its own.

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace faults {

inline std::string in_child(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(fds[0]);
        const std::string report = body();
        for (std::size_t done = 0; done < report.size();) {
            const ssize_t n = ::write(fds[1], report.data() + done, report.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        _exit(0);  // no test teardown in the child
    }
    ::close(fds[1]);
    std::string report;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report += "\n(the child did not end normally: status " + std::to_string(status) + ")";
    return report;
}

}  // namespace faults
