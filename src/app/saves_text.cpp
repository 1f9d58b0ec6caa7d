#include "app/saves_text.h"

#include <algorithm>
#include <sstream>

namespace app {

std::string saves_text(std::vector<SavedFile> files) {
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::string out;
    for (const SavedFile& f : files) out += f.name + " " + quote_bytes(f.bytes) + "\n";
    return out;
}

std::vector<SavedFile> saves_from_text(const std::string& text) {
    std::vector<SavedFile> files;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        if (auto bytes = unquote_bytes(std::string_view(line).substr(space + 1)))
            files.push_back({line.substr(0, space), std::move(*bytes)});
    }
    return files;
}

}  // namespace app
