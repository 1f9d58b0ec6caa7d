/*
 * Turns save files into one text and back, and compares two sets. Sorting by name gives the same
 * text whatever order the files came in, and quoting keeps each file's bytes on one line, so the
 * reader can split by lines.
 */
#include "replay/saves_text.h"

#include <algorithm>

#include "runtime/file_seal.h"
#include "runtime/text_lines.h"

namespace app {

std::string saves_text(std::vector<SavedFile> files) {
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::string out;
    for (const SavedFile& f : files) out += f.name + " " + quote_bytes(f.bytes) + "\n";
    return out;
}

std::vector<SavedFile> saves_from_text(const std::string& text) {
    std::vector<SavedFile> files;
    for (const std::string_view line : runtime::text_lines(text)) {
        // The first space ends the name, so quoted bytes may hold spaces but a name may not.
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) continue;
        if (auto bytes = unquote_bytes(line.substr(space + 1)))
            files.push_back({std::string(line.substr(0, space)), std::move(*bytes)});
    }
    return files;
}

bool same_saves(const std::vector<SavedFile>& a, const std::vector<SavedFile>& b) {
    if (a.size() != b.size()) return false;
    for (const SavedFile& f : a) {
        const auto it = std::find_if(b.begin(), b.end(), [&](const SavedFile& g) { return g.name == f.name; });
        if (it == b.end() || !runtime::same_contents(f.bytes, it->bytes)) return false;
    }
    return true;
}

}  // namespace app
