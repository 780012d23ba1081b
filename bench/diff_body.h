#pragma once
// The change pane's diff body over the view a benchmark hands it, as the pane draws it.

#include <optional>
#include <string>

#include "apps/ulvo-tree/src/changes/pane.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_bench {

struct DiffBody {
  std::string path;  // the file the view shows
  std::optional<ulvo_tree::tree::ChangeView> view;
  ulvo_gui::AnyElement render(ulvo_gui::Window&, ulvo_gui::Context<DiffBody>& cx) {
    return ulvo_gui::AnyElement(ulvo_gui::div().size_full().child(
        ulvo_tree::pane::render_diff_body(ulvo_tree::tree::DiffLayout::Unified, "bench-diff", path, view, cx.app())));
  }
};

}  // namespace ulvo_bench
