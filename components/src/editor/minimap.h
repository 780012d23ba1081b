#pragma once
// The minimap: with its switch on, a narrow column at the right of the rows that draws every row's
// syntax colours in miniature with the viewport's place over them; a press or a drag on it scrolls
// that point of the text to the middle of the view.

#include <cstddef>

#include "components/src/editor/lines.h"

namespace ulvo_components::editor::minimap {

// The height of one row in the minimap: the column's height shared out, at most 0.15 rows.
float minimap_pitch(float height, std::size_t rows, float row_height);

// The rows list's offset after a press at window y on the minimap (the point to the middle).
float minimap_scroll_offset(const state::CodeEditor& editor, float y);

ulvo_gui::AnyElement minimap_column(const state::CodeEditor& editor, const lines::EditorFrame& frame,
                                    ulvo_gui::App& app);

}  // namespace ulvo_components::editor::minimap
