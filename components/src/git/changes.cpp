#include "components/src/git/changes.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "components/src/actions.h"
#include "components/src/buttons/button.h"
#include "components/src/buttons/icon_button.h"
#include "components/src/forms/check.h"
#include "components/src/forms/input.h"
#include "components/src/i18n.h"
#include "components/src/lists/row_line.h"
#include "components/src/primitives/focus.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::git::changes {
namespace {

using buttons::button::ButtonSize;
using buttons::button::ButtonVariant;
using buttons::icon_button::IconButton;
using primitives::icon::IconName;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_gui::Window;

constexpr ulvo_gui::Hsla kTransparent{0, 0, 0, 0};

struct ButtonLook {
  std::string_view id;
  IconName icon;
  std::string_view label_key;
};

ButtonLook button_look(ChangeAction action) {
  switch (action) {
    case ChangeAction::Stage: return {"stage", IconName::Plus, "git.changes.stage"};
    case ChangeAction::Unstage: return {"unstage", IconName::Minus, "git.changes.unstage"};
    case ChangeAction::Discard: return {"discard", IconName::RotateCcw, "git.changes.discard"};
    case ChangeAction::Open: break;
  }
  return {"open", IconName::FileText, "git.changes.open"};
}

std::string_view title_key(ChangeSection section) {
  switch (section) {
    case ChangeSection::Conflicted: return "git.changes.conflicted";
    case ChangeSection::Staged: return "git.changes.staged";
    case ChangeSection::Unstaged: return "git.changes.unstaged";
    case ChangeSection::Untracked: return "git.changes.untracked";
    case ChangeSection::Ignored: break;
  }
  return "git.changes.ignored";
}

// What the list keeps between frames: the rows it built with their paths and focus handles, and
// the row that held the keyboard focus, so that a focused row stays built (and is scrolled in
// when the focus has just moved there) wherever the view stands.
struct BuiltRow {
  ChangesList::Line line;
  std::string path;
  ulvo_gui::FocusHandle focus;
};
struct ListMemory {
  std::vector<BuiltRow> rows;
  std::optional<ChangesList::Line> focused;
};

// A row button's focus handle, kept by the list so that it can move the focus to a row's button.
ulvo_gui::FocusHandle button_focus(ElementId button, Window& window, App& app) {
  return primitives::focus::keyed_focus_handle(ElementId(button, "focus"), true, window, app);
}

// The first line that lists `path`, in section order.
std::optional<ChangesList::Line> line_of(const ChangeLists& lists, std::string_view path) {
  for (std::size_t s = 0; s < kSectionCount; ++s) {
    const auto& entries = lists[s];
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].path.str() == path) return ChangesList::Line{static_cast<ChangeSection>(s), i};
  }
  return std::nullopt;
}

// Where the sections start (a section's header and rows stand together), given one line height
// and the gap between sections; empty sections take no room.
struct Placement {
  std::array<float, kSectionCount> top{};
  float height = 0;
};

Placement place(const ChangeLists& lists, float line, float gap) {
  Placement placement;
  bool first = true;
  for (std::size_t s = 0; s < kSectionCount; ++s) {
    if (lists[s].empty()) continue;
    if (!first) placement.height += gap;
    first = false;
    placement.top[s] = placement.height;
    placement.height += static_cast<float>(static_cast<double>(lists[s].size() + 1) * line);
  }
  return placement;
}

// One height for headers and rows: a small icon button with the rows' padding and border.
float line_height_px(Window& window, App& app) {
  const float rem = window.rem_size();
  const float button = buttons::button::button_height_px(ButtonSize::Small, app.global<theme::Theme>().density) / 16;
  return std::round(button * rem + 0.5f * rem + 2);
}

}  // namespace

std::string_view section_name(ChangeSection section) {
  switch (section) {
    case ChangeSection::Conflicted: return "Conflicted";
    case ChangeSection::Staged: return "Staged";
    case ChangeSection::Unstaged: return "Unstaged";
    case ChangeSection::Untracked: return "Untracked";
    case ChangeSection::Ignored: break;
  }
  return "Ignored";
}

std::vector<ChangeAction> row_actions(ChangeSection section) {
  switch (section) {
    case ChangeSection::Unstaged:
    case ChangeSection::Untracked: return {ChangeAction::Open, ChangeAction::Discard, ChangeAction::Stage};
    case ChangeSection::Staged: return {ChangeAction::Open, ChangeAction::Unstage};
    case ChangeSection::Conflicted:
    case ChangeSection::Ignored: break;
  }
  return {ChangeAction::Open};
}

std::pair<std::string_view, std::string_view> split_path(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return {path, {}};
  return {path.substr(slash + 1), path.substr(0, slash)};
}

AnyElement ChangesList::build_line(const Line& line, Window& window, App& app) const {
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  const std::string_view name = section_name(line.section);
  const auto& entries = (*lists_)[static_cast<std::size_t>(line.section)];
  auto frame = ulvo_gui::div().flex().flex_row().items_center().gap(rems(0.5f)).padding_x(rems(0.5f)).padding_y(rems(0.25f))
                   .w_full().h(px(line_height_)).text_size(rems(12.0f / 16.0f * theme.text_scale));

  if (!line.row) {
    auto header = std::move(frame)
                      .text_size(rems(11.0f / 16.0f * theme.text_scale))
                      .text_color(palette.fg_muted)
                      .child(ulvo_gui::div().flex_1().min_w(px(0)).font_weight(500).child(
                          ulvo_gui::text(i18n::translate(app, title_key(line.section))).truncate()))
                      .child(ulvo_gui::text(std::to_string(entries.size())).no_wrap());
    if (line.section == ChangeSection::Staged || line.section == ChangeSection::Unstaged) {
      const bool stage = line.section == ChangeSection::Unstaged;
      auto all = IconButton(ulvo_gui::element_id("all-{}", name), stage ? IconName::Plus : IconName::Minus)
                     .label(i18n::translate(app, stage ? "git.changes.stage_all" : "git.changes.unstage_all"))
                     .size(ButtonSize::Small)
                     .variant(ButtonVariant::Ghost);
      if (on_all_)
        all = std::move(all).on_click([fn = on_all_, stage](const ulvo_gui::ClickEvent&, Window& w, App& a) { (*fn)(stage, w, a); });
      header = std::move(header).child(std::move(all));
    }
    return AnyElement(std::move(header));
  }

  const ChangeEntry& entry = entries[*line.row];
  const std::string path = entry.path.str();
  const bool selected = selected_ && selected_->section == line.section && selected_->path == path;
  const auto [file, folder] = split_path(path);
  // The file name keeps its width while the folder beside it gives way; only a name wider than
  // the whole name part is cut, in its middle. Each stands the part's full height,
  // so that a folder with less room than a letter and its ellipsis wraps below, out of sight,
  // rather than showing a sliver of either.
  auto title = ulvo_gui::div()
                   .id(ulvo_gui::element_id("name-{}-{}", name, path))
                   .flex()
                   .items_center()
                   .flex_none()
                   .max_w(ulvo_gui::percent(100))
                   .h_full()
                   .text_color(palette.fg)
                   .child(lists::row_line::row_line({lists::row_line::name_part(std::string(file))})
                              .flex_shrink()
                              .min_w(px(0)));
  if (entry.status == badges::GitStatus::Deleted) title = std::move(title).strikethrough(ulvo_gui::Strikethrough{});
  // At its natural width when there is room, so that the line counts after the buttons give way
  // before it does.
  auto names = ulvo_gui::div().flex().flex_row().flex_wrap().items_center().gap_x(rems(0.5f)).flex_grow().flex_shrink()
                   .min_w(px(0)).h_full()
                   .overflow_hidden().child(std::move(title));
  if (!folder.empty())
    names = std::move(names).child(ulvo_gui::div()
                                       .id(ulvo_gui::element_id("folder-{}-{}", name, path))
                                       .flex()
                                       .items_center()
                                       .flex_basis(rems(1))
                                       .flex_grow()
                                       .min_w(px(0))
                                       .h_full()
                                       .text_color(palette.fg_subtle)
                                       .child(ulvo_gui::text(ulvo_base::controls_escaped(folder)).truncate()));

  const ElementId row_id = ulvo_gui::element_id("row-{}-{}", name, path);
  auto focus = primitives::focus::keyed_focus_handle(ElementId(row_id, "focus"), false, window, app);
  auto row = std::move(frame)
                 .id(row_id)
                 .rounded(rems(4.0f / 16.0f * theme.radius_scale))
                 .border(px(1))
                 .border_color(kTransparent)
                 .track_focus(focus)
                 .focus_style([color = palette.focus](ulvo_gui::StyleRefinement s) { return std::move(s).border_color(color); })
                 .cursor_pointer()
                 .hover([hover = palette.hover](ulvo_gui::StyleRefinement s) { return std::move(s).bg(hover); })
                 .child(badges::GitStatusBadge(ulvo_gui::element_id("status-{}-{}", name, path), entry.status))
                 .child(std::move(names));
  if (selected) row = std::move(row).bg(palette.selection);
  const ChangeSection section = line.section;
  if (on_action_) {
    // A button's click stops at the button: the row opens only from the row itself.
    row = std::move(row).on_click([fn = on_action_, path, section](const ulvo_gui::ClickEvent&, Window& w, App& a) {
      (*fn)(path, section, ChangeAction::Open, w, a);
    });
  }
  // The buttons stand together as one part of the row, edge to edge like a toolbar's: the gaps
  // between them would come out of the name's room in a narrow sidebar.
  auto buttons = ulvo_gui::div().flex().flex_row().flex_none().items_center();
  for (ChangeAction action : row_actions(section)) {
    const ButtonLook look = button_look(action);
    const ElementId button_id = ulvo_gui::element_id("{}-{}-{}", look.id, name, path);
    auto button = IconButton(button_id, look.icon)
                      .label(i18n::translate(app, look.label_key))
                      .size(ButtonSize::Small)
                      .variant(ButtonVariant::Ghost)
                      .focus(button_focus(button_id, window, app));
    if (on_action_)
      button = std::move(button).on_click([fn = on_action_, path, section, action](const ulvo_gui::ClickEvent&, Window& w,
                                                                                     App& a) { (*fn)(path, section, action, w, a); });
    buttons = std::move(buttons).child(std::move(button));
  }
  // The line counts stand before the buttons, which so keep one x on every row at its right
  // edge whatever its texts; the counts give way first, and whole: where the row has no room for
  // them they go.
  if (entry.stat) {
    row = std::move(row).child(ulvo_gui::div().flex().flex_shrink(1000).min_w(px(0)).text_color(palette.fg_subtle).child(
        lists::row_line::row_line({lists::row_line::detail_part(fmt::format("+{} \u2212{}", entry.stat->first, entry.stat->second))})
            .flex_1()
            .min_w(px(0))));
  }
  row = std::move(row).child(std::move(buttons));
  return AnyElement(ulvo_gui::accessible(std::move(row), ulvo_gui::AccessibleRole::ListItem).name(path).selected(selected));
}

ulvo_gui::layout::NodeId ChangesList::request_layout(Window& window, App& app) {
  line_height_ = line_height_px(window, app);
  gap_ = 0.5f * window.rem_size();
  const float height = place(*lists_, line_height_, gap_).height;
  auto frame = ulvo_gui::div().w_full().flex_none().h(px(height));
  return window.request_layout(frame.style(), {});
}

void ChangesList::prepaint(ulvo_gui::Bounds bounds, Window& window, App& app) {
  built_.clear();
  ListMemory& memory = window.element_state<ListMemory>(window.current_global_id(), [] { return ListMemory{}; });
  std::optional<Line> focused;
  std::optional<std::string> held;  // the file whose row held the focus
  for (const auto& row : memory.rows) {
    if (!row.focus.contains_focused(window)) continue;
    focused = row.line;
    held = row.path;
  }
  // A row's button took the file to another section (its stage, say): the row and the button
  // are gone, and the focus follows the file to its row there, so that it stays in the list.
  bool follow = false;
  if (held) {
    const auto& entries = (*lists_)[static_cast<std::size_t>(focused->section)];
    if (!focused->row || *focused->row >= entries.size() || entries[*focused->row].path.str() != *held) {
      focused = line_of(*lists_, *held);
      follow = focused.has_value();
    }
  }
  const bool newly_focused = focused && focused != memory.focused;
  memory.focused = focused;
  memory.rows.clear();

  const Placement placement = place(*lists_, line_height_, gap_);
  const ulvo_gui::Bounds mask = window.content_mask();
  // One line more on each side, so that Tab from the edge of the view finds the next row built.
  const double shown_top = static_cast<double>(mask.origin.y - bounds.origin.y) - line_height_;
  const double shown_bottom = static_cast<double>(mask.origin.y + mask.size.height - bounds.origin.y) + line_height_;

  auto line_top = [&](const Line& line) {
    return static_cast<double>(placement.top[static_cast<std::size_t>(line.section)]) +
           static_cast<double>(line.row ? *line.row + 1 : 0) * line_height_;
  };
  std::vector<Line> lines;
  for (std::size_t s = 0; s < kSectionCount && line_height_ > 0; ++s) {
    const std::size_t count = (*lists_)[s].size();
    if (count == 0) continue;
    const double top = placement.top[s];
    const auto first = static_cast<std::ptrdiff_t>(std::floor((shown_top - top) / line_height_));
    const auto last = static_cast<std::ptrdiff_t>(std::ceil((shown_bottom - top) / line_height_));
    // Line 0 is the header, line k the row k - 1.
    for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(first, 0); k < std::min<std::ptrdiff_t>(last, count + 1); ++k) {
      const auto section = static_cast<ChangeSection>(s);
      lines.push_back(k == 0 ? Line{section, std::nullopt} : Line{section, static_cast<std::size_t>(k - 1)});
    }
  }
  if (focused) {
    const auto& entries = (*lists_)[static_cast<std::size_t>(focused->section)];
    if (!focused->row || *focused->row >= entries.size()) focused.reset();
  }
  if (focused && std::find(lines.begin(), lines.end(), *focused) == lines.end()) {
    // In its place among the others: Tab goes on from it in the list's order.
    lines.insert(std::find_if(lines.begin(), lines.end(), [&](const Line& other) { return line_top(other) > line_top(*focused); }),
                 *focused);
  }
  if (focused && newly_focused && scroll_) {
    // Keyboard focus moved to a row out of view: bring it in, as little as it takes.
    const double top = static_cast<double>(bounds.origin.y) + line_top(*focused);
    const double view_top = mask.origin.y, view_bottom = mask.origin.y + mask.size.height;
    double shift = 0;
    if (top < view_top) shift = view_top - top;
    else if (top + line_height_ > view_bottom) shift = view_bottom - (top + line_height_);
    if (shift != 0 && scroll_->set_offset({scroll_->offset().x, static_cast<float>(scroll_->offset().y + shift)}))
      window.refresh();
  }

  for (const Line& line : lines) {
    AnyElement element = build_line(line, window, app);
    element.layout_as_root({bounds.size.width, line_height_}, window, app);
    element.prepaint_at({bounds.origin.x, static_cast<float>(bounds.origin.y + line_top(line))}, window, app);
    built_.push_back(std::move(element));
    if (line.row) {
      std::string path = (*lists_)[static_cast<std::size_t>(line.section)][*line.row].path.str();
      const ElementId row_id = ulvo_gui::element_id("row-{}-{}", section_name(line.section), path);
      auto focus = primitives::focus::keyed_focus_handle(ElementId(row_id, "focus"), false, window, app);
      if (follow && line == *focused) {
        // Its last button, where a row's stage or unstage stands: Enter undoes what Enter did.
        const ButtonLook last = button_look(row_actions(line.section).back());
        button_focus(ulvo_gui::element_id("{}-{}-{}", last.id, section_name(line.section), path), window, app).focus(window);
        window.refresh();
      }
      memory.rows.push_back(BuiltRow{line, std::move(path), std::move(focus)});
    }
  }
}

void ChangesList::paint(ulvo_gui::Bounds, Window& window, App& app) {
  for (AnyElement& line : built_) line.paint(window, app);
}

std::size_t subject_length(std::string_view subject) {
  return static_cast<std::size_t>(
      std::count_if(subject.begin(), subject.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

CounterTone counter_tone(std::size_t length) {
  if (length > 72) return CounterTone::Danger;
  if (length >= 51) return CounterTone::Warning;
  return CounterTone::Plain;
}

bool can_commit(std::size_t subject_length, std::size_t staged, bool amend) {
  return subject_length > 0 && (staged > 0 || amend);
}

AnyElement CommitInput::render(Window&, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  const std::size_t length = subject_length(subject_.read(app).text);
  const bool ready = can_commit(length, staged_, amend_);
  const CounterTone tone = counter_tone(length);
  const ulvo_gui::Hsla counter_color =
      tone == CounterTone::Danger ? palette.danger : tone == CounterTone::Warning ? palette.warning : palette.fg_subtle;
  const std::string label =
      i18n::translate(app, amend_ ? "git.commit.amend_to" : "git.commit.commit_to", {{"branch", branch_}});

  auto amend = forms::check::Checkbox(ElementId(box_id_, "amend"),
                                      amend_ ? forms::check::CheckState::Checked : forms::check::CheckState::Unchecked)
                   .label(i18n::translate(app, "git.commit.amend"));
  if (on_amend_)
    amend = forms::check::checkbox_on_change(std::move(amend), [fn = on_amend_](bool on, Window& w, App& a) { (*fn)(on, w, a); });
  auto commit = buttons::button::Button(ElementId(box_id_, "commit"), label).variant(ButtonVariant::Primary).unavailable(!ready);
  if (ready && on_commit_)
    commit = std::move(commit).on_click([fn = on_commit_](const ulvo_gui::ClickEvent&, Window& w, App& a) { (*fn)(w, a); });

  auto box = ulvo_gui::div()
                 .id(box_id_)
                 .flex()
                 .flex_col()
                 .gap(rems(0.5f))
                 .text_size(rems(12.0f / 16.0f * theme.text_scale))
                 .child(forms::input::Input(subject_).trailing(AnyElement(
                     ulvo_gui::div().text_color(counter_color).child(ulvo_gui::text(std::to_string(length) + "/50").no_wrap()))))
                 .child(forms::input::Input(body_))
                 // The check box above the button: in a narrow sidebar the branch in the button's label
                 // leaves no room beside it.
                 .child(std::move(amend))
                 .child(ulvo_gui::div().flex().flex_row().justify_end().child(std::move(commit)));
  if (ready && on_commit_)
    // In the capture phase: the field itself takes the submit on its way back up.
    box = std::move(box).capture_action<actions::ulvo_input::Submit>(
        [fn = on_commit_](const actions::ulvo_input::Submit&, Window& w, App& a) { (*fn)(w, a); });
  return AnyElement(std::move(box));
}

}  // namespace ulvo_components::git::changes
