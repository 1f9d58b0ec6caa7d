#pragma once
// The command line of `gyrelle-server admin`: the moderators' commands, run
// on the server's database while the server runs.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace server {

enum class AdminVerb { help, top, hide, unhide, ban, unban };

struct AdminOptions {
    AdminVerb verb = AdminVerb::help;
    std::string board;                 // top, hide, unhide
    std::int64_t account_id = 0;       // hide, unhide, ban, unban
    int limit = 10;                    // top
    std::filesystem::path export_dir;  // top: where to write the entries' replays
    std::string reason;                // ban
    std::string db;                    // the server's default when not given
    std::filesystem::path assets;
};

struct AdminParse {
    AdminOptions options;
    std::string error;  // what is wrong; the usage line goes with it
};

// The words after `admin`.
AdminParse parse_admin_options(const std::vector<std::string>& args);
// The one usage line for a command (every command's for help).
std::string admin_usage(AdminVerb verb);
std::string admin_help();

}  // namespace server
