/*
 * Turns the picked ref into a pane of facts and buttons. On each draw `render_refs_pane` finds the
 * pick anew with `shown_ref`, makes the description rows, and passes the result of `ref_actions`
 * through `ref_action_buttons` into the titled pane. The entry is borrowed from the repository's
 * listing and serves for that draw only, while each handler owns copies of the names or the id it
 * needs, because a press comes later, when the listing may have been replaced.
 */
#include "apps/ulvo-tree/src/history/refs_pane.h"

#include <utility>

#include "apps/ulvo-tree/src/dialogs/ask_forms.h"
#include "apps/ulvo-tree/src/dialogs/ref_commands.h"
#include "apps/ulvo-tree/src/panes/pane_parts.h"
#include "apps/ulvo-tree/src/workspace/history/hist_state.h"
#include "apps/ulvo-tree/src/workspace/refs/refs_records.h"
#include "components/src/data_display/records.h"
#include "components/src/feedback/states.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::tree {

namespace records = ulvo_components::data_display::records;
using hist::RefEntry;
using hist::RefKind;
using ulvo_components::feedback::states::EmptyState;
using ulvo_components::primitives::icon::IconName;
using ulvo_gui::Window;
using ulvo_ui::i18n::tr;

namespace {

// A handler that calls `command` with copies of what it needs, made now.
template <class F>
RefAction action(std::string key, F command, bool available = true) {
  return {std::move(key), RuvoClick(std::move(command)), available};
}

}  // namespace

// The pointer leads into the listing's vector, so it must not be kept past a change of `refs`.
const RefEntry* shown_ref(const Ruvo& tree) {
  const OpenRepo* repo = tree.current ? find_repo(tree, *tree.current) : nullptr;
  if (!repo || !repo->refs_state->selected_ref) return nullptr;
  // `refs` also has states for a read that is running or has failed; `get_if` gives null for
  // those, and the pane then shows no pick.
  const auto* refs = std::get_if<std::vector<RefEntry>>(&repo->refs_state->refs);
  if (!refs) return nullptr;
  for (const auto& ref : *refs) {
    // Name and kind must both match, since a branch and a tag may both be called "v1". The pick
    // stores its kind as a number, hence the cast.
    if (static_cast<std::uint8_t>(ref.kind) == repo->refs_state->selected_ref->kind && ref.short_name == repo->refs_state->selected_ref->name)
      return &ref;
  }
  return nullptr;
}

std::vector<RefAction> ref_actions(const RefEntry& ref) {
  std::vector<RefAction> actions;
  const bool remote = ref.kind == RefKind::RemoteBranch;
  // True for a remote branch and for a local one that isn't checked out. The checked-out branch
  // gets false, which disables switch, merge and rebase without removing them.
  const bool other_branch = remote || (ref.kind == RefKind::Branch && !ref.is_head);
  const std::string name = ref.short_name, full = ref.full_name;
  if (remote || ref.kind == RefKind::Branch) {
    // `remote` travels along because the short name alone doesn't tell whether "origin/topic" is a
    // remote branch or a local one with a slash in its name.
    actions.push_back(action("tree.ref.switch", [name, remote](Ruvo& tree, Window&, TreeContext& cx) {
      moves::switch_branch(tree, name, remote, cx);
    }, other_branch));
    // The full name keeps a branch apart from a tag with the same short name.
    actions.push_back(action("tree.ref.merge", [full](Ruvo& tree, Window&, TreeContext& cx) { moves::merge_ref(tree, full, cx); },
                             other_branch));
    actions.push_back(action("tree.ref.rebase", [full, name](Ruvo& tree, Window&, TreeContext& cx) {
      moves::confirm_rebase(tree, full, name, cx);
    }, other_branch));
  }
  // Offered for every kind. It starts from the listed object id and not from the name, so the form
  // gets the commit that the pane shows.
  actions.push_back(action("tree.ref.branch_here", [oid = ref.oid](Ruvo& tree, Window& window, TreeContext& cx) {
    open_branch_form(tree, oid, window, cx);
  }));
  if (ref.kind == RefKind::TagRef) {
    actions.push_back(
        action("tree.ref.delete_tag", [name](Ruvo& tree, Window&, TreeContext& cx) { moves::confirm_delete_tag(tree, name, cx); }));
  }
  if (ref.kind == RefKind::Branch) {
    actions.push_back(
        action("tree.upstream.set", [name](Ruvo& tree, Window&, TreeContext& cx) { open_upstream_chooser(tree, name, cx); }));
    // Without an upstream the button is disabled but keeps its place, so rename below it doesn't
    // move.
    actions.push_back(action("tree.upstream.unset",
                             [name](Ruvo& tree, Window&, TreeContext& cx) { moves::unset_upstream(tree, name, cx); },
                             ref.upstream.has_value()));
    actions.push_back(action("tree.ref.rename", [name](Ruvo& tree, Window& window, TreeContext& cx) {
      open_rename_form(tree, name, window, cx);
    }));
    // Git refuses to delete the branch that is checked out here. These two come last, so leaving
    // them out shifts no other button.
    if (!ref.is_head) {
      actions.push_back(
          action("tree.ref.delete", [name](Ruvo& tree, Window&, TreeContext& cx) { moves::delete_branch(tree, name, false, cx); }));
      // The flag is the only difference from the plain deletion: true asks for the forced form.
      actions.push_back(action("tree.ref.force_delete",
                               [name](Ruvo& tree, Window&, TreeContext& cx) { moves::delete_branch(tree, name, true, cx); }));
    }
  }
  return actions;
}

ulvo_gui::AnyElement ref_action_buttons(std::vector<RefAction> actions, TreeContext& cx) {
  std::vector<PaneButton> buttons;
  buttons.reserve(actions.size());
  for (auto& [key, handler, available] : actions) {
    // Must be read before the next line moves the key away. The style hangs on the key's text:
    // "tree.ref.delete_tag" and "tree.ref.force_delete" match, "tree.upstream.unset" doesn't, so a
    // renamed key can change a button's look.
    const bool danger = key.find("delete") != std::string::npos;
    buttons.push_back(PaneButton{std::move(key), danger, std::move(handler), available});
  }
  return pane_stack(std::move(buttons), cx);
}

std::string upstream_text(const RefEntry& ref, ulvo_gui::App& app) {
  const std::string upstream = ref.upstream.value_or("");
  // Missing counts are what marks an upstream as gone. With counts {1, 0} and "origin/main" the
  // result below is "origin/main ↑1 ↓0".
  if (!ref.ahead_behind) return tr(app, "tree.upstream_gone", {{"upstream", upstream}});
  return upstream + " \u2191" + std::to_string(ref.ahead_behind->first) + " \u2193" +
         std::to_string(ref.ahead_behind->second);
}

ulvo_gui::AnyElement render_refs_pane(Ruvo& tree, Window&, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  const RefEntry* ref = shown_ref(tree);
  if (!ref) return ulvo_gui::AnyElement(EmptyState("tree-ref-none", IconName::GitBranch, tr(app, "tree.ref.pick")));
  auto rows = records::description_list_row_text(records::DescriptionList(), tr(app, "tree.ref.commit"),
                                                  ref->oid.substr(0, 7) + " " + ulvo_base::controls_escaped(ref->subject));
  rows = records::description_list_row_text(std::move(rows), tr(app, "tree.ref.when"),
                                            ref->date ? format_commit_date(*ref->date).str() : std::string("\u2014"));
  if (ref->upstream)
    rows = records::description_list_row_text(std::move(rows), tr(app, "tree.ref.upstream"), upstream_text(*ref, app));
  // A lightweight tag has no message of its own, so the row is left out rather than drawn empty.
  if (ref->tag_subject)
    rows = records::description_list_row_text(std::move(rows), tr(app, "tree.ref.message"), *ref->tag_subject);
  return pane_title(ref->short_name, std::move(rows), ref_action_buttons(ref_actions(*ref), cx), cx);
}

}  // namespace ulvo_tree::tree
