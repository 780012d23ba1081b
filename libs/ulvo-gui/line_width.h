#pragma once
// The width of a text shaped as one line, found without its caret stops and glyphs where the
// text is long: what a truncated text asks for, whatever its length.

#include <span>
#include <string_view>

#include "libs/ulvo-gui/text_system.h"

namespace ulvo_gui {

// `system.shape_line(text, runs, rem_size)->width`.
float line_width(TextSystem& system, std::string_view text, std::span<const TextRun> runs, float rem_size);

}  // namespace ulvo_gui
