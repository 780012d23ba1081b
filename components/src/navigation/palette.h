#pragma once
// The palette view: a floating panel with a query field on top and a scrolling list of rows in
// optionally titled sections below, with a keyboard cursor that wraps (Up, Down), Enter and a
// press picking a row, Escape dismissing, and a short entrance. It knows nothing of commands:
// its owner hands it rows already ordered and labels already highlighted, every frame.
//
//   render_palette(PaletteView{.sections = …, .id = "command-palette", .empty_text = …,
//                              .query = input, .on_dismiss = close}, window, app)
//
// Fuzzy matching, which the command palette ranks its rows by, is in palette_match.h.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/src/feedback/toast.h"
#include "components/src/forms/text.h"
#include "components/src/navigation/palette_match.h"
#include "components/src/primitives/icon.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/scroll.h"

namespace ulvo_components::navigation::palette {

using feedback::toast::Callback;
using primitives::icon::IconName;
// (the picked row's id, window, application context)
using PickHandler = std::shared_ptr<const std::function<void(const std::string&, ulvo_gui::Window&, ulvo_gui::App&)>>;

struct PaletteRow {
  std::string id;     // what a pick reports
  std::string label;  // the plain text, and the row's accessible name
  ulvo_gui::AnyElement label_element;
  // Muted, after the label, on one line in what the label leaves: a longer one ends in "…".
  std::optional<std::string> detail;
  std::optional<ulvo_gui::AnyElement> keys;    // at the row's end
  IconName icon = IconName::None;
};

struct PaletteSection {
  std::vector<PaletteRow> rows;
  std::optional<std::string> title;  // a title line above the rows
};

struct PaletteView {
  std::vector<PaletteSection> sections;
  ulvo_gui::ElementId id = "palette";  // every keyed state and child id derives from it
  std::string empty_text;              // shown when there is no row
  ulvo_gui::Entity<forms::text::TextInput> query;
  Callback on_dismiss;
  std::size_t initial_index = 0;  // the cursor whenever the query text changes
  PickHandler on_pick;
};

// The cursor over the rows, kept under (id, "cursor") while the palette is drawn.
struct Cursor {
  std::optional<std::string> query;  // the query text it was last reset for
  ulvo_gui::ScrollHandle scroll;     // of the row list
  std::size_t index = 0;             // the item under the cursor
};

// Where the items stand among the list's children, title lines counted.
struct PaletteLayout {
  std::vector<std::size_t> row_of_item;     // the list child of each item
  std::vector<std::size_t> section_firsts;  // the items that begin a titled section
};

PaletteLayout palette_layout(const std::vector<PaletteSection>& sections);

// Moves the cursor by `step` (−1 or +1) among `n` items (n > 0), wrapping at both ends, and
// scrolls its row into view, with the section's title when moving up onto a section's first
// item or wrapping to the first item.
void move_palette_cursor(Cursor& cursor, int step, std::size_t n, const PaletteLayout& layout,
                         ulvo_gui::Context<Cursor>& cx);

ulvo_gui::AnyElement render_palette(PaletteView view, ulvo_gui::Window& window, ulvo_gui::App& app);

}  // namespace ulvo_components::navigation::palette
