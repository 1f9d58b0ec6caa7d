/*
 * Recognises CPU-run OpenGL drivers by searching a lower-cased copy of the renderer string for
 * known names, so a match may sit anywhere and an empty string gives false.
 */
#include "backends/sdl/renderer_choice.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace runtime::sdl {

bool is_software_gl(std::string_view gl_renderer) {
    std::string lower(gl_renderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

}  // namespace runtime::sdl
