#pragma once
// Internal to the framework's .cpp files: the Qt glyph runs behind a shaped line.

#include <QGlyphRun>

#include <cstdint>
#include <optional>
#include <vector>

#include "libs/ulvo-gui/text_system.h"

namespace ulvo_gui::text_detail {

struct Glyphs {
  struct Run {
    std::uint32_t text_run = 0;  // index into the runs the line was shaped with
    QGlyphRun glyphs;            // positions relative to the line's top-left corner
    // The horizontal extent of the run's glyphs, so that painting skips runs outside the clip
    // (a line of a million glyphs comes in short runs).
    float left = -1e30f, right = 1e30f;
    // The byte of the first glyph's caret stop when each glyph stands for the next caret stop of
    // the line (one glyph per character, left to right); none otherwise (a ligature, a mark, a
    // fallback font, right-to-left text). A cut of the line then keeps a head of the glyphs.
    std::optional<std::uint32_t> stop_per_glyph_from;
  };
  std::vector<Run> runs;
};

}  // namespace ulvo_gui::text_detail
