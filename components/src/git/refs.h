#pragma once
// The branch list and the ref row that it, the tag list and the stash list draw their rows with:
// an icon, a title with the row's buttons, and a line of subtitle and short details. The current
// branch is marked and offers no buttons. Nothing is kept between frames; clicks go back to the
// owner through callbacks, and a button's click never reaches its row.
//
//   BranchList("tree-branches-local", branches).selected(name).on_switch(switch_to).on_select(pick)

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/src/component.h"
#include "components/src/git/diff.h"
#include "components/src/lists/row_line.h"
#include "components/src/primitives/icon.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/element_id.h"

namespace ulvo_components::git::refs {

using diff::SharedText;
using primitives::icon::IconName;

struct BranchEntry {
  std::uint64_t ahead = 0;   // commits the upstream lacks; 0 when git gave no count
  std::uint64_t behind = 0;  // commits the branch lacks
  SharedText name;           // a remote branch's with its remote's prefix
  SharedText subject;        // of the tip's commit
  SharedText date;           // formatted by the owner
  bool current = false;      // checked out
};

using Callback = std::shared_ptr<const std::function<void(ulvo_gui::Window&, ulvo_gui::App&)>>;
using NameFn = std::shared_ptr<const std::function<void(std::string_view name, ulvo_gui::Window&, ulvo_gui::App&)>>;

// One button of a ref row; its callback is bound to the row it stands on.
struct RefAction {
  std::string id;         // "switch"
  std::string label_key;  // an i18n key, the button's accessible name
  IconName icon = IconName::None;
  Callback callback;
};

// A transparent small icon button of the action under `id`, or nothing when it has no callback.
std::optional<ulvo_gui::AnyElement> ref_action_button(const RefAction& action, ulvo_gui::ElementId id,
                                                      ulvo_gui::App& app);

// The frame the git rows share (ref rows and commit rows): children in a row, centred and 0.5 rem
// apart, 0.5 rem padding across, corners of 4/16 rem times the radius scale, and a transparent
// 1-pixel border that keyboard focus colours.
ulvo_gui::Div git_row_frame(ulvo_gui::ElementId id, const ulvo_gui::App& app);

// The click of a row: its accessible label, what it calls, and whether the row is selected.
struct RowClick {
  std::string label;
  Callback callback;
  bool selected = false;
};

// The title of a ref row: its name in `fg`, cut in its middle when the line has no room for it.
ulvo_gui::AnyElement ref_title(std::string name, const ulvo_gui::App& app, bool strong = false);

// A detail of a ref row that gives way at `rank` (the highest first); a date's figures are all
// one width, so that the dates of a list stand at one x.
lists::row_line::Part ref_detail(std::string text, std::uint8_t rank, bool date = false);

// The row: the title with the buttons on its first line; the subtitle, then the `details` (short
// texts) on the second, at its right end. The subtitle gives way before them; that line is left
// out when the subtitle is empty and there are no details.
ulvo_gui::AnyElement ref_row(ulvo_gui::ElementId id, ulvo_gui::AnyElement title, std::vector<ulvo_gui::AnyElement> actions,
                             SharedText subtitle, std::vector<lists::row_line::Part> details, IconName icon,
                             std::optional<RowClick> click, ulvo_gui::App& app);

// "↑{ahead}" and "↓{behind}" for the counts that are not 0, joined by a space; empty when both are.
std::string track_text(std::uint64_t ahead, std::uint64_t behind);

// A column at the text size of the ref lists' rows (12/16 rem times the text scale).
ulvo_gui::Div ref_list_column(const ulvo_gui::App& app);

// What a branch row's clicks call; a row offers only what has a callback.
struct BranchCalls {
  NameFn on_switch;
  NameFn on_delete;
  NameFn on_select;
};

// One row of the branch list `list_id`: the list draws each of its rows so, and an owner that
// draws only the rows in view (a uniform list) draws them one by one.
ulvo_gui::AnyElement branch_row(ulvo_gui::ElementId list_id, const BranchEntry& branch, bool selected,
                                const BranchCalls& calls, ulvo_gui::App& app);

class BranchList : public component::Component<BranchList> {
 public:
  BranchList(ulvo_gui::ElementId id, std::vector<BranchEntry> branches) : list_id_(id), branches_(std::move(branches)) {}

  BranchList selected(std::string name) && { return set(selected_, std::optional(std::move(name))); }
  BranchList on_switch(NameFn fn) && { return set(calls_.on_switch, std::move(fn)); }
  BranchList on_delete(NameFn fn) && { return set(calls_.on_delete, std::move(fn)); }
  BranchList on_select(NameFn fn) && { return set(calls_.on_select, std::move(fn)); }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId list_id_;
  std::vector<BranchEntry> branches_;
  std::optional<std::string> selected_;
  BranchCalls calls_;
};

// `fn` called with `name`, as a row's or button's callback; none without `fn`.
Callback bind_name(const NameFn& fn, std::string name);

}  // namespace ulvo_components::git::refs
