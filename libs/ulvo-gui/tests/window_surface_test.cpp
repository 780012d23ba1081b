#include "libs/ulvo-gui/window_surface.h"

#include <gtest/gtest.h>

namespace ulvo_gui {
namespace {

// Renderer strings as Mesa and the GPU drivers give them: a GPU driver built on LLVM names LLVM
// too, and is no software rasteriser.
TEST(WindowSurfaceTest, OnlyMesasProcessorRasterisersCountAsSoftware) {
  struct Case {
    const char* renderer;
    bool software;
  };
  for (const Case& c : {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, Case{"softpipe", true},
                        Case{"Mesa DRI swrast", true}, Case{"LLVMPIPE (LLVM 11.0.1, 128 bits)", true},
                        Case{"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
                        Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                        Case{"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false}, Case{"virgl", false}, Case{"", false}})
    EXPECT_EQ(software_rasteriser(c.renderer), c.software) << c.renderer;
}

}  // namespace
}  // namespace ulvo_gui
