/*
 * Builds the two-line rows used for refs, and the branch list made of them. `BranchList::render`
 * adds one `branch_row` per branch; that prepares the title, buttons, details and click, and
 * `ref_row` lays them out inside `git_row_frame`. An absent callback takes its control away:
 * `bind_name` passes null on, `ref_action_button` then makes no button, and a row without a
 * `RowClick` does not react to clicks. All branches are built on each render, not just those in
 * view.
 */
#include "components/src/git/refs.h"

#include <utility>

#include "components/src/buttons/icon_button.h"
#include "components/src/i18n.h"
#include "components/src/primitives/focus.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::git::refs {
namespace {

using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_gui::Window;

// Has zero opacity, but a border in this colour still takes up its pixel, so a row's content need
// not move when the border becomes visible.
constexpr ulvo_gui::Hsla kTransparent{0, 0, 0, 0};

}  // namespace

// Turns a callback that takes a name into one that does not, by storing the name with it. Null in
// gives null out, so callers can still test the result for a missing action.
Callback bind_name(const NameFn& fn, std::string name) {
  if (!fn) return nullptr;
  return std::make_shared<const std::function<void(Window&, App&)>>(
      [fn, name = std::move(name)](Window& window, App& app) { (*fn)(name, window, app); });
}

std::optional<AnyElement> ref_action_button(const RefAction& action, ElementId id, App& app) {
  using buttons::icon_button::IconButton;
  if (!action.callback) return std::nullopt;
  return AnyElement(IconButton(id, action.icon)
                        .label(i18n::translate(app, action.label_key))
                        .size(buttons::button::ButtonSize::Small)
                        .variant(buttons::button::ButtonVariant::Ghost)
                        .on_click([callback = action.callback](const ulvo_gui::ClickEvent&, Window& window, App& app) {
                          (*callback)(window, app);
                        }));
}

// Returns the bare `Div`, so a caller can go on adding width, background, handlers and children to
// it.
ulvo_gui::Div git_row_frame(ElementId id, const App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  return primitives::focus::focus_ring(ulvo_gui::div()
      .id(id)
      .flex()
      .flex_row()
      .items_center()
      .gap(rems(0.5f))
      .padding_x(rems(0.5f))
      .rounded(rems(4.0f / 16.0f * theme.radius_scale))
      .border(px(1))
      .border_color(kTransparent), app);
}

// The title grows into the width the buttons leave, and its zero minimum lets it shrink for a long
// name.
AnyElement ref_title(std::string name, const App& app, bool strong) {
  namespace line = lists::row_line;
  line::Part part = line::name_part(std::move(name));
  part.color = app.global<theme::Theme>().palette.fg;
  if (strong) part.weight = 600;
  return AnyElement(line::row_line({std::move(part)}).flex_1().min_w(px(0)));
}

// A higher rank gives way sooner when room is short: the subtitle has 3, a branch's date 2 and its
// track counts 1.
lists::row_line::Part ref_detail(std::string text, std::uint8_t rank, bool date) {
  lists::row_line::Part part = lists::row_line::detail_part(std::move(text), rank);
  part.tabular = date;
  return part;
}

AnyElement ref_row(ElementId id, AnyElement title, std::vector<AnyElement> actions, SharedText subtitle,
                   std::vector<lists::row_line::Part> details, IconName icon, std::optional<RowClick> click, App& app) {
  namespace line = lists::row_line;
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  auto row = git_row_frame(id, app)
                 .w_full()
                 .padding_y(rems(0.25f))
                 .hover([hover = palette.hover](ulvo_gui::StyleRefinement s) { return std::move(s).bg(hover); });
  // Without a `click` the row keeps its hover colour but gets no pointer, handler, list item role
  // or name. With one, the callback inside may still be null, which the handler checks.
  if (click) {
    if (click->selected) row = std::move(row).bg(palette.selection);
    // A click stops at the innermost clickable element: a button's click does not reach the row.
    row = std::move(row).cursor_pointer().on_click(
        [callback = click->callback](const ulvo_gui::ClickEvent&, Window& window, App& app) {
          if (callback) (*callback)(window, app);
        });
  }

  // The name has the first line to itself but for the buttons; the subtitle and the details
  // share the second, where the subtitle gives way first and the details stand at its right end.
  auto first_line = ulvo_gui::div().flex().flex_row().items_center().gap(rems(0.25f)).child(std::move(title));
  for (AnyElement& action : actions) first_line = std::move(first_line).child(ulvo_gui::div().flex_none().child(std::move(action)));
  auto column = ulvo_gui::div().flex().flex_col().flex_1().min_w(px(0)).child(std::move(first_line));
  // With neither subtitle nor details the second line is left out and the row is just the title
  // line high.
  if (!subtitle.view().empty() || !details.empty()) {
    std::vector<line::Part> parts;
    // This part is added even when the subtitle is empty, because it fills the line and so pushes
    // the details to the right end.
    line::Part lead = line::detail_part(subtitle.str(), 3);
    lead.least = 3;
    lead.fills = true;
    // The message stays beside the counts: the date gives way before it goes.
    lead.holds = true;
    parts.push_back(std::move(lead));
    for (line::Part& detail : details) parts.push_back(std::move(detail));
    column = std::move(column).child(
        ulvo_gui::div().flex().min_w(px(0)).text_color(palette.fg_subtle).child(line::row_line(std::move(parts)).flex_1().min_w(px(0))));
  }
  row = std::move(row)
            .child(ulvo_gui::div().flex_none().child(primitives::icon::Icon(icon).color(palette.fg_muted)))
            .child(std::move(column));
  if (!click) return AnyElement(std::move(row));
  // Only the label is moved out of `click`, so `selected` can still be read after it.
  return AnyElement(ulvo_gui::accessible(std::move(row), ulvo_gui::AccessibleRole::ListItem)
                        .name(std::move(click->label))
                        .selected(click->selected));
}

// Zero counts are left out: 2 and 1 give "↑2 ↓1", 0 and 3 give "↓3", and 0 and 0 give an empty
// string, which `branch_row` takes as no detail.
std::string track_text(std::uint64_t ahead, std::uint64_t behind) {
  std::string text;
  if (ahead != 0) text += "↑" + std::to_string(ahead);
  if (behind != 0) text += (text.empty() ? "↓" : " ↓") + std::to_string(behind);
  return text;
}

ulvo_gui::Div ref_list_column(const App& app) {
  return ulvo_gui::div().flex().flex_col().w_full().text_size(rems(12.0f / 16.0f * app.global<theme::Theme>().text_scale));
}

AnyElement branch_row(ElementId list_id, const BranchEntry& branch, bool selected, const BranchCalls& calls, App& app) {
  const std::string name = branch.name.str();
  // The id comes from the branch name and not its position, so it stays the same when the list is
  // reordered. Names must therefore be unique within one list.
  const ElementId row_id(list_id, ulvo_gui::element_id("branch-{}", name));
  std::vector<AnyElement> buttons;
  // The current branch gets neither button, so it cannot be switched to or deleted from its own
  // row.
  if (!branch.current) {
    const RefAction actions[] = {
        {"switch", "palette.branch.switch", IconName::ArrowRight, bind_name(calls.on_switch, name)},
        {"delete", "palette.branch.delete", IconName::Trash2, bind_name(calls.on_delete, name)},
    };
    for (const RefAction& action : actions) {
      auto button = ref_action_button(action, ElementId(row_id, ulvo_gui::element_id("{}-{}", action.id, name)), app);
      // An action whose callback is null yields no button and is skipped.
      if (button) buttons.push_back(std::move(*button));
    }
  }
  // The date gives way before the track counts, which are short.
  std::vector<lists::row_line::Part> details{ref_detail(branch.date.str(), 2, true)};
  if (std::string track = track_text(branch.ahead, branch.behind); !track.empty()) details.push_back(ref_detail(std::move(track), 1));
  std::optional<RowClick> click;
  // The branch name serves as the row's accessible label and as the argument bound to the
  // callback. Without `on_select` the row is built without a click, so `selected` has no effect on
  // it.
  if (calls.on_select) click = RowClick{name, bind_name(calls.on_select, name), selected};
  return ref_row(row_id, ref_title(name, app, branch.current), std::move(buttons), branch.subject, std::move(details),
                 branch.current ? IconName::Check : IconName::GitBranch, std::move(click), app);
}

AnyElement BranchList::render(Window&, App& app) {
  auto list = ref_list_column(app);
  for (const BranchEntry& branch : branches_) {
    // The selection is compared by name; with no selected name no row is marked.
    list = std::move(list).child(branch_row(list_id_, branch, selected_ && *selected_ == branch.name.view(), calls_, app));
  }
  return AnyElement(std::move(list));
}

}  // namespace ulvo_components::git::refs
