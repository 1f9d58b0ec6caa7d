#pragma once
// Scripted input for headless runs: one event a line, each tagged with the
// frame whose input phase sees it.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/input.h"

namespace app {

struct InputScript {
    std::map<long, std::vector<runtime::InputEvent>> by_frame;
    [[nodiscard]] const std::vector<runtime::InputEvent>* at(long frame) const;
};

struct ScriptResult {
    InputScript script;
    std::string error;        // names the line at fault; empty when good
    bool unreadable = false;  // the error is that the file could not be read at all
};

// Scripts and replays larger than this are refused rather than read.
inline constexpr std::size_t kMaxScriptBytes = 64 * 1024 * 1024;

ScriptResult parse_input_script(const std::string& text);
ScriptResult load_input_script(const std::filesystem::path& file);

// The whole of a script or replay file, or nullopt with `error` saying why
// (missing, not a regular file, larger than kMaxScriptBytes).
std::optional<std::string> read_script_file(const std::filesystem::path& file, const char* what, std::string& error);

// A display size as a script, a replay's header and the command line give
// it: "WxH" with both between 1 and 16384.
bool parse_display_size(const std::string& text, std::pair<int, int>& out);

}  // namespace app
