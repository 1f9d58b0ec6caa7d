#pragma once
// Which of SDL's renderers the window uses. Its accelerated renderer draws
// through OpenGL; where that OpenGL is itself a software emulation (Mesa's
// llvmpipe or softpipe under Xvfb or in a virtual machine, SwiftShader),
// SDL's own software renderer does the same picture for much less CPU.

#include <string_view>

namespace runtime::sdl {

// Whether an OpenGL renderer string (GL_RENDERER) names a rasteriser that
// runs on the CPU.
bool is_software_gl(std::string_view gl_renderer);

}  // namespace runtime::sdl
