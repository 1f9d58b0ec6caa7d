#pragma once
// A player's save files as one canonical text, sorted by name, one file a
// line with its bytes quoted as a replay quotes them: the form the online
// services keep and compare an account's verified saves in.

#include <string>
#include <vector>

#include "replay/replay.h"

namespace app {

std::string saves_text(std::vector<SavedFile> files);
// Lines that do not read back are passed over.
std::vector<SavedFile> saves_from_text(const std::string& text);
// Whether two sets of save files hold the same: the same names, each with
// the same contents, whether or not a file carries a checksum (one written
// before checksums matches the same contents written since).
bool same_saves(const std::vector<SavedFile>& a, const std::vector<SavedFile>& b);

}  // namespace app
