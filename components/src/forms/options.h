#pragma once
// What every drop-down list of the library shares: the option record, one option row, the popup
// panel that lists options under (or above) the control that opened it, the panel's look and
// its placement with the entrance animation, a marker that scrolls a row into view, and the
// keyboard stepping over options that skips unavailable ones.
//
//   options_list(OptionsList{highlight, ElementId(id, "list"), options, on_pick, anchor}, window, app)
//   div().on_key_down(step_options_on_key(current, options, on_pick, /*vertical=*/false))

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/src/primitives/icon.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/scroll.h"

namespace ulvo_components::forms::options {

using primitives::icon::IconName;

// One entry of a list; two options are equal when their values are.
struct SelectOption {
  std::string value;  // the option's identity
  std::string label;
  std::optional<std::string> avatar;  // an avatar made from this name before the label
  std::optional<std::string> detail;  // a muted text after the label
  std::size_t indent = 0;             // rem of empty room before everything (nesting)
  std::optional<IconName> icon;
  bool disabled = false;  // dimmed, cannot be picked, skipped by keyboard steps

  bool operator==(const SelectOption& other) const { return value == other.value; }
};

using PickCallback = std::shared_ptr<const std::function<void(std::size_t, ulvo_gui::Window&, ulvo_gui::App&)>>;
using DismissCallback = std::shared_ptr<const std::function<void(ulvo_gui::Window&, ulvo_gui::App&)>>;
using DoneCallback = std::shared_ptr<const std::function<void(ulvo_gui::Window&, ulvo_gui::App&)>>;

// Shares a callback in the form the records below take.
template <class F>
PickCallback pick_callback(F fn) {
  return std::make_shared<const std::function<void(std::size_t, ulvo_gui::Window&, ulvo_gui::App&)>>(std::move(fn));
}
template <class F>
DismissCallback dismiss_callback(F fn) {
  return std::make_shared<const std::function<void(ulvo_gui::Window&, ulvo_gui::App&)>>(std::move(fn));
}

// The request `options_list` draws, built by the caller on every render.
struct OptionsList {
  std::optional<std::size_t> highlight;  // the keyboard cursor
  ulvo_gui::ElementId id{"options"};    // the panel's
  std::span<const SelectOption> options;
  PickCallback on_pick;
  // The control's bounds as measured in the previous frame; all zero before the first.
  ulvo_gui::Bounds anchor;
  // Present: every row has a selection column, checked when its value is listed.
  std::optional<std::vector<std::string>> selected;
  DismissCallback on_dismiss;  // run on a press outside the panel
  std::optional<ulvo_gui::ScrollHandle> scroll;
  // A one-shot request to scroll a row into view; the callback runs once it has been done.
  std::optional<std::pair<std::size_t, DoneCallback>> scroll_to;
};

// The complete popup: panel, rows, placement and entrance.
ulvo_gui::AnyElement options_list(OptionsList list, ulvo_gui::Window& window, ulvo_gui::App& app);

// A row's selection column: none drawn, drawn empty, or drawn with the check mark.
enum class RowSelection { Unselected = 0, Selected = 1, NoColumn = 2 };

// One option row; `extra` is drawn between the avatar and the label.
ulvo_gui::Div option_row(ulvo_gui::ElementId id, const SelectOption& option, ulvo_gui::AnyElement extra,
                         bool highlighted, RowSelection selection, ulvo_gui::App& app);

// A box with the popup panel's look (corners, overlay fill, border, shadows, text size), for
// the caller's content. The menus draw their panels with it too.
ulvo_gui::Div popup_surface(ulvo_gui::ElementId id, const ulvo_gui::App& app);

// Places `panel` below `anchor` (above when it does not fit below and there is more room
// above), fades it in from 8 px to 4 px away from the control, and raises it at priority 1.
ulvo_gui::AnyElement options_popup(ulvo_gui::ElementId id, ulvo_gui::Bounds anchor, float estimated_height,
                                   ulvo_gui::AnyElement panel, ulvo_gui::Window& window, ulvo_gui::App& app);

// The height of one row of a popup list or a menu, in rem, for the size class 0, 1 or 2.
float row_height_rems(std::uint8_t size_class);

// The height in pixels a popup of `rows` rows is assumed to take before it is measured: one row
// more than it has, at most 17.5 rem.
float estimate_popup_height(std::size_t rows, const ulvo_gui::Window& window, const ulvo_gui::App& app);

// An element taking no room that, once prepared, scrolls row `index` of `scroll` into view,
// refreshes the window and runs `done`; before the handle has seen the rows of a frame it only
// asks for the next frame.
ulvo_gui::AnyElement scroll_into_view_marker(ulvo_gui::ScrollHandle scroll, std::size_t index, DoneCallback done);

// The new cursor for a key-down ("down", "up", "home", "end"), wrapping around and skipping
// disabled options; none for any other key and for an empty list.
std::optional<std::size_t> step_options(std::string_view key, std::span<const SelectOption> options,
                                        std::size_t cursor);

using KeyDownListener =
    std::function<void(const ulvo_gui::KeyDownEvent&, ulvo_gui::Propagation&, ulvo_gui::Window&, ulvo_gui::App&)>;

// The key-down listener of a strip of options (tabs): the arrow keys of its axis step to the
// previous or next available option, home and end to the first or last; the key stops there and
// `on_pick` hears of a new index.
KeyDownListener step_options_on_key(std::optional<std::size_t> current, std::vector<SelectOption> options,
                                    PickCallback on_pick, bool vertical);

}  // namespace ulvo_components::forms::options
