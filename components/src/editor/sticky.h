#pragma once
// The sticky header: with its switch on, the first lines of the (at most three outermost) blocks
// that enclose the top visible line stay at the top of the rows area; a press on one goes to it.

#include <cstddef>
#include <optional>
#include <vector>

#include "components/src/editor/lines.h"

namespace ulvo_components::editor::sticky {

// The lines the header shows with the rows list scrolled to `offset_y` (zero or negative).
std::vector<std::size_t> sticky_lines(const state::CodeEditor& editor, float offset_y);

// The header over the rows, or none when no block encloses the top line.
std::optional<ulvo_gui::AnyElement> sticky_header(const state::CodeEditor& editor, const lines::EditorFrame& frame,
                                                  ulvo_gui::App& app);

}  // namespace ulvo_components::editor::sticky
