#pragma once
// The test harness's app with the component library started, as every benchmark that draws
// needs it.

#include <cstdio>
#include <memory>

#include "components/src/assets.h"
#include "components/src/init.h"
#include "libs/ulvo-gui/testing/window_harness.h"

namespace ulvo_bench {

// Starts the component library on the harness's app; false, with the reason printed, when it
// did not start.
inline bool start_components(ulvo_gui::testing::WindowHarness& harness) {
  ulvo_gui::set_asset_source(harness.app(), std::make_shared<ulvo_components::Assets>());
  if (auto status = ulvo_components::components_init(harness.app()); !status.ok()) {
    std::fprintf(stderr, "the component library did not start: %s\n", status.error().chain().c_str());
    return false;
  }
  return true;
}

}  // namespace ulvo_bench
