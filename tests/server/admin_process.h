#pragma once
// `gyrelle-server admin ...` run from a test, as a moderator runs it: its
// exit status and what it printed (both streams).

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace server::testing {

struct AdminResult {
    int code = -1;
    std::string output;
};

// Each word goes to the command as it is, whatever it holds (a PostgreSQL URL has '&').
inline std::string shell_quoted(const std::string& word) {
    std::string q = "'";
    for (const char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline AdminResult run_admin_command(const std::string& db_url, const std::vector<std::string>& words) {
    std::string cmd = std::string(GYRELLE_SERVER_BINARY) + " admin --db " + shell_quoted(db_url) + " --assets " +
                      shell_quoted(GYRELLE_ASSETS_DIR);
    for (const std::string& w : words) cmd += " " + shell_quoted(w);
    cmd += " 2>&1";
    AdminResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace server::testing
