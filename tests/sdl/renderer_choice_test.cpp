// The window leaves an OpenGL that only emulates a graphics card for SDL's
// software renderer, and keeps a real one.

#include "backends/sdl/renderer_choice.h"

#include <gtest/gtest.h>

namespace runtime::sdl {
namespace {

TEST(RendererChoice, TellsCpuRasterisersFromGraphicsCards) {
    const struct {
        const char* gl_renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"Mesa OffScreen softpipe", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_software_gl(c.gl_renderer), c.software) << c.gl_renderer;
}

}  // namespace
}  // namespace runtime::sdl
