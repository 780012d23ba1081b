/*
 * Pads the rows list with blank rows and scrolls it so that the newest cursor's row can sit
 * mid-viewport, keeping the last request in the editor so that an unchanged situation asks for
 * nothing.
 */
#include "components/src/editor/centring.h"

#include <cmath>

#include "components/src/editor/moves.h"

namespace ulvo_components::editor::centring {

std::size_t centring_pad(float rows_height, float row_height) {
  if (row_height <= 0) return 0;
  // A height of 500 with rows of 20 gives ceil(12.5) = 13 rows.
  return static_cast<std::size_t>(std::ceil(rows_height * 0.5f / row_height));
}

void pad_rows(state::CodeEditor& editor, float row_height) {
  editor.paint_metrics.rows_above = centring_pad(editor.paint_metrics.rows_height, row_height);
}

void keep_centred(state::CodeEditor& editor) {
  state::Centring now{moves::newest_cursor_row(editor), editor.paint_metrics.rows_height, editor.row_height};
  if (editor.last_centring == now) return;
  editor.scroll_handle.scroll_to_item(now.row, ulvo_gui::ScrollStrategy::Center);
  editor.last_centring = now;
}

}  // namespace ulvo_components::editor::centring
