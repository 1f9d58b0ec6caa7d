/*
 * Settles where saves go and keeps other output away from them. Choosing the folder only reads the
 * environment and touches no disk; making it is a separate step that creates missing parents too.
 * The output check compares resolved paths and writes nothing. Problems come back as text for the
 * caller to show, with an empty string meaning there is nothing to report.
 */
#include "app/data_folder.h"

#include <dirent.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace app {
namespace fs = std::filesystem;

fs::path default_data_dir(std::string& problem) {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "gyrelle";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "share" / "gyrelle";
    problem =
        "there is no home folder to keep the saves in (neither HOME nor XDG_DATA_HOME is set); give one with "
        "--data-dir DIR";
    return {};
}

std::string make_data_folder(const fs::path& dir) {
    const std::string start = "cannot use the data folder " + dir.string() + ": ";
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    // A missing folder is the one error let through, since the next step makes it.
    if (ec && ec != std::errc::no_such_file_or_directory) return start + ec.message();
    if (!fs::exists(status)) {
        fs::create_directories(dir, ec);
        if (ec) return start + "it cannot be made (" + ec.message() + ")";
    } else if (!fs::is_directory(status)) {
        return start + "something that is not a folder is in its place";
    }
    // Opening the folder tests reading for real; the listing itself is not used.
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return start + "it cannot be read (" + std::strerror(errno) + ")";
    ::closedir(listing);
    return "";
}

std::string output_in_data_folder(const Options& options, const fs::path& data_dir) {
    std::error_code ec;
    // Resolves links and dots in whatever part of the path exists, so two spellings of one place
    // compare equal even before the file is made.
    const fs::path folder = fs::weakly_canonical(fs::absolute(data_dir, ec), ec);
    if (ec || folder.empty()) return "";
    const std::pair<const char*, const fs::path*> outputs[] = {
        {"--dump", &options.dump}, {"--record", &options.record}, {"--screenshot", &options.screenshot}};
    for (const auto& [option, path] : outputs) {
        if (path->empty()) continue;
        std::error_code path_ec;
        const fs::path file = fs::weakly_canonical(fs::absolute(*path, path_ec), path_ec);
        if (path_ec) continue;
        const auto [end, at] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
        if (end == folder.end())
            return std::string(option) + " " + path->string() + " lies inside the data folder " + data_dir.string() +
                   ", where it could overwrite the saves; write it somewhere else";
    }
    return "";
}

}  // namespace app
