#pragma once
// The centred cursor row: with its switch on, the rows list gets half a viewport of blank rows
// before and after the text, and the newest cursor's row is scrolled to the middle whenever that
// row, the viewport's height or the row height changes (typing along one line scrolls nothing).

#include "components/src/editor/state.h"

namespace ulvo_components::editor::centring {

// The blank rows before (and after) the text: half the rows area's height in rows, rounded up.
std::size_t centring_pad(float rows_height, float row_height);

// Sets the rows above the text for this frame's row height.
void pad_rows(state::CodeEditor& editor, float row_height);

// Asks the rows list to centre the newest cursor's row when its situation changed since the last
// time.
void keep_centred(state::CodeEditor& editor);

}  // namespace ulvo_components::editor::centring
