/*
 * Builds the pieces that details panes put together, and the short texts shown with them. A
 * details pane makes its button row first with `pane_stack` and hands it to `pane_title`, which
 * stacks title, rows and buttons. Click handlers are bound to a weak handle of the workspace, so a
 * drawn button does not keep it alive. The text helpers keep no state: the same input and catalog
 * give the same text.
 */
#include "apps/ulvo-tree/src/panes/pane_parts.h"

#include <fmt/format.h>

#include "apps/ulvo-tree/src/workspace/file_view/look_state.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::tree {

namespace button = ulvo_components::buttons::button;
using ulvo_components::git::diff::SharedText;
using ulvo_gui::div;
using ulvo_gui::rems;

ulvo_gui::AnyElement pane_stack(std::vector<PaneButton> buttons, TreeContext& cx) {
  auto row = div().flex().flex_row().flex_wrap().gap(rems(0.5f));
  for (auto& spec : buttons) {
    // The key serves as both the text's key and the stem of the id: `tree.net.fetch` gives
    // `tree.net.fetch-button`. Two specs with one key in the same row would share an id.
    auto shown = button::Button(ulvo_gui::ElementId(spec.key + "-button"), ulvo_ui::i18n::tr(cx.app(), spec.key))
                     .size(button::ButtonSize::Small)
                     .variant(spec.danger ? button::ButtonVariant::Danger : button::ButtonVariant::Secondary)
                     .unavailable(!spec.available);
    // The action is moved out last, after the other fields of the spec have been read.
    row = std::move(row).child(run_on_click(std::move(shown), cx.weak_entity(), std::move(spec.action)));
  }
  return ulvo_gui::AnyElement(std::move(row));
}

ulvo_gui::AnyElement pane_title(std::string title, ulvo_components::data_display::records::DescriptionList rows,
                                ulvo_gui::AnyElement buttons, TreeContext& cx) {
  const auto& palette = cx.app().global<ulvo_components::theme::Theme>().palette;
  return ulvo_gui::AnyElement(div()
                                  .flex()
                                  .flex_col()
                                  .size_full()
                                  .p(rems(0.75f))
                                  .gap(rems(0.75f))
                                  .child(div().id("tree-place-title").font_weight(600).text_color(palette.fg).child(
                                      ulvo_base::controls_escaped(title)))
                                  .child(std::move(rows))
                                  .child(std::move(buttons)));
}

// The caller gives the id and a label that is already translated, unlike `pane_stack`, which
// derives both from a key.
button::Button side_action_button(ulvo_gui::WeakEntity<Ruvo> tree, ulvo_gui::ElementId id, std::string label,
                                  RuvoClick action) {
  return run_on_click(button::Button(id, std::move(label))
                          .variant(button::ButtonVariant::Ghost)
                          .size(button::ButtonSize::Small),
                      std::move(tree), std::move(action));
}

ulvo_gui::AnyElement file_view_buttons(const ulvo_gui::WeakEntity<Ruvo>& tree, std::string path, ulvo_gui::App& app) {
  using ulvo_components::buttons::button::Button;
  using ulvo_components::buttons::button::ButtonSize;
  using ulvo_components::primitives::icon::IconName;
  using Open = void (*)(Ruvo&, std::string, TreeContext&);
  // Both buttons differ only in id, text, icon and the function they call, so that function is
  // passed as a plain pointer; a new one must have the signature of `Open`. The outer lambda may
  // capture by reference because it is used only while this function runs, but the click handler
  // outlives it and so holds copies of `tree`, `path` and `open`.
  auto button = [&](const char* id, const char* key, IconName icon, Open open) {
    return Button(id, ulvo_ui::i18n::tr(app, key)).icon(icon).size(ButtonSize::Small).on_click(
        [tree, path, open](const ulvo_gui::ClickEvent&, ulvo_gui::Window&, ulvo_gui::App& owner) {
          // `path` is passed as a copy and not moved, so the button works again on the next click.
          with_tree(tree, owner, [&](Ruvo& state, TreeContext& cx) { open(state, path, cx); });
        });
  };
  return ulvo_gui::AnyElement(
      ulvo_gui::div()
          .flex()
          .flex_row()
          .items_center()
          .gap(ulvo_gui::rems(0.5f))
          .child(button("tree-file-log", "tree.file_log", IconName::History, &load_file_log))
          .child(button("tree-blame", "tree.blame", IconName::User, &look::load_blame)));
}

}  // namespace ulvo_tree::tree

namespace ulvo_tree::changes {

using ulvo_components::primitives::icon::IconName;
using ulvo_ui::i18n::tr;

// `head` is tested first: without it the work tree is detached, whatever `oid` holds. With a head,
// a missing `oid` means the branch has no commit yet.
std::string branch_label(const status::WorkStatus& status, const ulvo_gui::App& app) {
  if (!status.head) {
    // `substr` gives at most seven characters, so `0123456789` becomes `0123456` and a shorter id
    // stays whole. A missing id leaves the placeholder empty.
    const std::string oid = status.oid ? status.oid->substr(0, 7) : std::string();
    return tr(app, "tree.branch.detached", {{"oid", oid}});
  }
  if (status.oid) return *status.head;
  return tr(app, "tree.branch.unborn", {{"branch", *status.head}});
}

FilesLabel changed_files_label(std::size_t count, const ulvo_gui::App& app) {
  if (count == 0) return {IconName::CircleCheck, tr(app, "tree.clean")};
  // The count goes in twice: as a number for the choice of the plural form, and as text to fill
  // `n`.
  return {IconName::GitBranch, ulvo_ui::i18n::tr_count(app, "tree.changed", count, {{"n", std::to_string(count)}})};
}

std::string person_line(std::string_view name, std::string_view email, std::int64_t time) {
  // The formatted date is a temporary that lives until the end of this full expression, so the
  // view into it stays valid while `fmt::format` copies the text.
  return fmt::format("{} <{}>, {}", name, email, tree::format_commit_date(time).view());
}

ulvo_gui::AnyElement pane_buttons(std::vector<std::pair<std::string, tree::RuvoClick>> buttons, tree::TreeContext& cx) {
  std::vector<tree::PaneButton> specs;
  specs.reserve(buttons.size());
  // The `false` gives every button the ordinary style, and `available` keeps its default of true.
  // A button that destroys something or has to be disabled needs `pane_stack` directly.
  for (auto& [key, action] : buttons) specs.push_back({std::move(key), false, std::move(action)});
  return tree::pane_stack(std::move(specs), cx);
}

}  // namespace ulvo_tree::changes
