// Which GL driver strings name a rasteriser on the processor: the host
// then shows the device's frames through SDL's software renderer, and the
// OpenGL device samples block textures decoded.
#include <gtest/gtest.h>

#include "Platform/Gl/PlatGl.h"

namespace {

TEST(HostRenderer, KnowsTheGlDriversThatRasteriseOnTheProcessor) {
    struct Case {
        const char *renderer;
        bool onProcessor;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa swrast", true},
        // A hardware driver whose shader compiler is built with LLVM too.
        {"Vd Test Accelerator (LLVM 15.0.6, DRM 3.49)", false},
        {"Vd Test Accelerator/PCIe/SSE2", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlatGlRunsOnProcessor(c.renderer), c.onProcessor) << (c.renderer ? c.renderer : "null");
}

}  // namespace
