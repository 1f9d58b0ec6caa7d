#pragma once
// Scripted input for headless runs: one event a line, each tagged with the
// frame whose input phase sees it.

#include "platform/input.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace app {

struct InputScript {
    std::map<long, std::vector<platform::InputEvent>> by_frame;
    [[nodiscard]] const std::vector<platform::InputEvent>* at(long frame) const;
};

struct ScriptResult {
    InputScript script;
    std::string error;  // names the line at fault; empty when good
};

ScriptResult parse_input_script(const std::string& text);
ScriptResult load_input_script(const std::filesystem::path& file);

}  // namespace app
