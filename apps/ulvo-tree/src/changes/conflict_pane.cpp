/*
 * Shows a conflicted file with its actions, and turns each action into an edit of the result text
 * or a git or save job. `render_conflict_view` chooses the buttons by which sides exist and adds
 * the merge view and result editor only when `tree.shown->merge` is set. Taking a side changes the
 * editor text and the `choices` list together, and nothing on disk. The other actions build a job
 * and either enqueue it at once or pass it through `ask_first`, which parks it in the dialog slot.
 * They depend on `tree.shown->selected_change` and return early without one.
 */
#include "apps/ulvo-tree/src/changes/conflict_pane.h"

#include <algorithm>
#include <variant>
#include <vector>

#include "apps/ulvo-tree/src/changes/pane.h"
#include "apps/ulvo-tree/src/git/conflict_commands.h"
#include "apps/ulvo-tree/src/workspace/changes/kept_merges.h"
#include "apps/ulvo-tree/src/workspace/changes/merge_records.h"
#include "apps/ulvo-tree/src/workspace/changes/pick.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/dialog_slot.h"
#include "apps/ulvo-tree/src/workspace/job_records.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "components/src/buttons/button.h"
#include "components/src/git/merge.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-gui/window.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::conflict_pane {

namespace {

namespace merging = ulvo_components::git::merging;
using job::Job;
using tree::Ruvo;
using tree::ShownChange;
using tree::TreeContext;
using ulvo_gui::AnyElement;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_ui::i18n::tr;

constexpr std::size_t kDefaultMarkerSize = 7;

// The marker size of the conflict's own read, or git's default.
std::size_t marker_size(const Ruvo& tree) {
  if (!tree.shown->merge) return kDefaultMarkerSize;
  const auto* mergeable = std::get_if<conflict::Mergeable>(&tree.shown->merge->source);
  // Counting and settling conflicts must use the same size, so `take_conflict_side` and
  // `mark_resolved` both get it here instead of assuming 7.
  return mergeable ? mergeable->marker_size : kDefaultMarkerSize;
}

// This is the live editor text, including edits that were never saved, and not what the work-tree
// file holds.
std::string result_text(const Ruvo& tree, TreeContext& cx) { return tree.result_editor.read(cx.app()).text.text(); }

// The confirmation of a conflict action: it replaces whatever dialog stands, since the user asked.
// Its message is the prefix's "message" text unless `message` names another.
// `after` follows the job once it went in.
void ask_first(Ruvo& tree, Job job, std::string_view prefix, const std::string& path, TreeContext& cx,
               std::string_view message = "message", tree::AfterJob after = {}) {
  // Texts are looked up by key suffix: prefix "tree.conflict.take_ours" with message "edits" reads
  // "tree.conflict.take_ours.title", ".edits" and ".go", so a new prefix needs its texts under
  // those names. `selected_change` is dereferenced without a check, so callers must have tested
  // it.
  ulvo_gui::App& app = cx.app();
  const std::string key(prefix);
  tree.ask = asks::Confirm{std::move(job), tr(app, key + ".title", {{"name", path}}),
                           tr(app, key + "." + std::string(message), {{"name", path}}), tr(app, key + ".go"),
                           tree.shown->selected_change->repo, std::move(after)};
  cx.notify();
}

// Which sides of the shown conflict exist: both for a text conflict.
std::pair<bool, bool> sides_of(const tree::ChangeView& view) {
  if (const auto* whole = std::get_if<tree::WholeFileConflict>(&view)) return {whole->ours, whole->theirs};
  return {true, true};
}

// Three cases give nothing: no current repository, an operation state that isn't a finished read,
// and a finished read that found no operation. The labels then fall back to the plain pair.
std::optional<ops::OperationState> current_operation(Ruvo& tree) {
  const tree::OpenRepo* repo = tree::current_repo(tree);
  const auto* read = repo ? std::get_if<std::optional<ops::OperationState>>(&repo->operation) : nullptr;
  return read ? *read : std::nullopt;
}

}  // namespace

std::pair<std::string, std::string> conflict_side_labels(const std::optional<ops::OperationState>& operation,
                                                         ulvo_gui::App& app) {
  if (!operation) return {tr(app, "tree.ours"), tr(app, "tree.theirs")};
  // Merge is the starting value, so its case only breaks. A rebase with `current` "main" looks up
  // "tree.ours.rebase" with the name "main", and "tree.theirs.rebase" with the name in `incoming`.
  std::string_view word = "merge";
  switch (operation->kind) {
    case ops::OperationKind::Merge: break;
    case ops::OperationKind::Rebase: word = "rebase"; break;
    case ops::OperationKind::CherryPick: word = "pick"; break;
    case ops::OperationKind::Revert: word = "revert"; break;
    case ops::OperationKind::Am: word = "am"; break;
  }
  return {tr(app, "tree.ours." + std::string(word), {{"name", operation->current}}),
          tr(app, "tree.theirs." + std::string(word), {{"name", operation->incoming}})};
}

AnyElement pane_button(ElementId id, std::string_view label_key, std::uint8_t style, PaneAction action,
                       const ulvo_gui::WeakEntity<Ruvo>& tree, ulvo_gui::App& app) {
  using ulvo_components::buttons::button::Button;
  return AnyElement(Button(id, tr(app, label_key))
                        .variant(static_cast<ulvo_components::buttons::button::ButtonVariant>(style))
                        .size(ulvo_components::buttons::button::ButtonSize::Small)
                        .on_click([tree, action = std::move(action)](const ulvo_gui::ClickEvent&, ulvo_gui::Window&,
                                                                     ulvo_gui::App& owner) {
                          tree::with_tree(tree, owner, [&](Ruvo& state, TreeContext& cx) { action(state, cx); });
                        }));
}

// Settles one conflict inside the editor text. `index` counts the conflicts of the merge as it was
// read, whereas the text holds only the blocks still unsettled, so the index has to be translated
// before the text is changed.
void take_conflict_side(Ruvo& tree, std::size_t index, ConflictChoice choice, TreeContext& cx) {
  if (!tree.shown->selected_change || !tree.shown->merge) return;
  std::vector<std::uint8_t>& choices = tree.shown->merge->choices;
  if (index >= choices.size()) return;
  // The block of a settled conflict is gone from the text, so taking it again would hit a later
  // block.
  if (choices[index] != conflict::kUndecided) {
    tree::report_error(tree, tr(cx.app(), "tree.conflict.taken"), tree::kRefusal, cx);
    return;
  }
  const std::string text = result_text(tree, cx);
  const std::size_t size = marker_size(tree);
  const auto untaken = static_cast<std::size_t>(std::ranges::count(choices, conflict::kUndecided));
  // The k-th block left in the text stands for the k-th untaken conflict only while nobody has
  // touched the markers; once the counts part, a take could settle the wrong block.
  if (merging::find_conflicts(text, size).size() != untaken) {
    tree::report_error(tree, tr(cx.app(), "tree.conflict.hand"), tree::kRefusal, cx);
    return;
  }
  // The untaken conflicts before `index` give the block's position in the text. With four
  // conflicts of which only number 1 is taken, a take of number 2 expects 3 blocks, counts 1
  // untaken before it (number 0) and settles block 1, the second one left.
  const auto before = static_cast<std::size_t>(
      std::count(choices.begin(), choices.begin() + static_cast<std::ptrdiff_t>(index), conflict::kUndecided));
  auto resolved = merging::resolve_conflict(text, size, before, choice);
  // Nothing has been changed up to here, so a failed resolve leaves `choices` and the text in
  // step. Past it both must change, or the next take would find the counts apart and be refused.
  if (!resolved) return;
  choices[index] = static_cast<std::uint8_t>(choice);
  pick::set_result_text(tree, std::move(*resolved), cx);
  cx.notify();
}

// Builds the job and its follow-up first, then sends them one of three ways: a question about
// unsaved edits, a question about a saved result, or straight to the queue. Each way returns after
// moving them, so they are used once.
void checkout_conflict_side(Ruvo& tree, bool ours, TreeContext& cx) {
  if (!tree.shown->selected_change) return;
  const ShownChange& shown = *tree.shown->selected_change;
  Job checkout = asks::git_job(conflict_commands::check_out_side(ours, shown.path));
  const std::string_view prefix = ours ? "tree.conflict.take_ours" : "tree.conflict.take_theirs";
  // The chosen side takes the place of the result being edited, and the checkout writes over
  // the work-tree file, where a saved result lives.
  tree::AfterJob chosen = kept_merges::take_chosen_side(shown.path);
  // Tested before the saved result, so when both exist the question is the one about edits.
  if (kept_merges::result_unsaved(tree, cx.app())) {
    ask_first(tree, std::move(checkout), prefix, shown.path, cx, "edits", std::move(chosen));
    return;
  }
  const tree::OpenRepo* repo = tree::find_repo(tree, shown.repo);
  // A result saved earlier no longer counts as unsaved, yet the checkout would still overwrite it,
  // so the saved paths are looked up separately.
  if (repo && repo->merges->saved_merges.contains(shown.path)) {
    ask_first(tree, std::move(checkout), prefix, shown.path, cx, "message", std::move(chosen));
    return;
  }
  work::enqueue_job(tree, shown.repo, std::move(checkout), cx, std::move(chosen));
}

// Path and text are copied at the moment of the click. The job and its follow-up get the same
// `contents`, so what is recorded as saved is the text that was written, even if the editor has
// moved on before the job runs.
void save_result(Ruvo& tree, TreeContext& cx) {
  if (!tree.shown->selected_change) return;
  const std::string path = tree.shown->selected_change->path;
  std::string contents = result_text(tree, cx);
  // The change on disk is not the user's: it is written over only once they say so.
  if (kept_merges::changed_on_disk(tree)) {
    // The follow-up travels inside the dialog with the job, so declining leaves the editor's state
    // as it was.
    ask_first(tree, job::SaveFileJob{path, contents}, "tree.conflict.overwrite", path, cx, "message",
              kept_merges::show_saved_text(path, contents));
    return;
  }
  work::enqueue_job(tree, tree.shown->selected_change->repo, job::SaveFileJob{path, contents}, cx,
                    kept_merges::show_saved_text(path, contents));
}

void mark_resolved(Ruvo& tree, TreeContext& cx) {
  if (!tree.shown->selected_change) return;
  const std::string text = result_text(tree, cx);
  // Staging takes the file from disk, so edits that exist only in the editor would be left out.
  // This is a refusal and not a question: the user has to save first.
  if (kept_merges::result_unsaved(tree, cx.app())) {
    tree::report_error(tree, tr(cx.app(), "tree.conflict.unsaved"), tree::kRefusal, cx);
    return;
  }
  const std::string path = tree.shown->selected_change->path;
  Job add = asks::git_job(conflict_commands::mark_resolved(path));
  // Leftover marker blocks lead to a question, so a file can still be staged with them once the
  // user agrees.
  if (!merging::find_conflicts(text, marker_size(tree)).empty()) {
    ask_first(tree, std::move(add), "tree.conflict.marked", path, cx);
    return;
  }
  work::enqueue_job(tree, tree.shown->selected_change->repo, std::move(add), cx);
}

// There is no direct way to the queue here: the removal is asked about whether or not a result was
// edited. It shares its follow-up with the side checkout, as both put an outcome in place of the
// edited result.
void resolve_as_deleted(Ruvo& tree, TreeContext& cx) {
  if (!tree.shown->selected_change) return;
  const std::string path = tree.shown->selected_change->path;
  ask_first(tree, asks::git_job(conflict_commands::resolve_as_deleted(path)), "tree.conflict.delete", path, cx, "message",
            kept_merges::take_chosen_side(path));
}

AnyElement render_conflict_view(Ruvo& tree, const ShownChange& shown, ulvo_gui::Window&, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  const auto& palette = app.global<ulvo_components::theme::Theme>().palette;
  const auto weak = cx.weak_entity();
  // The view is dereferenced at once, so `shown.view` must be set before this is called.
  const auto [ours_exist, theirs_exist] = sides_of(*shown.view);
  const auto [ours_label, theirs_label] = conflict_side_labels(current_operation(tree), app);

  auto header = ulvo_gui::div()
                    .flex()
                    .flex_row()
                    .flex_wrap()
                    .flex_none()
                    .items_center()
                    .gap(rems(0.5f))
                    .padding_x(rems(0.75f))
                    .padding_y(rems(0.5f))
                    .child(ulvo_gui::div().flex_1().min_w(px(0)).font_weight(600).text_color(palette.fg).child(
                        ulvo_gui::text(ulvo_base::readable(shown.path)).truncate()));
  // Saving writes the editor's text, which belongs to this conflict only when there is a merge.
  if (tree.shown->merge)
    header = std::move(header).child(
        pane_button("tree-merge-save", "tree.conflict.save", 1, save_result, weak, app));
  header = std::move(header).child(pane_button("tree-merge-done", "tree.conflict.resolved", 0, mark_resolved, weak, app));
  if (ours_exist)
    header = std::move(header).child(pane_button("tree-merge-ours", "tree.conflict.use_ours", 3,
                                                 [](Ruvo& state, TreeContext& c) { checkout_conflict_side(state, true, c); }, weak, app));
  if (theirs_exist)
    header = std::move(header).child(pane_button("tree-merge-theirs", "tree.conflict.use_theirs", 3,
                                                 [](Ruvo& state, TreeContext& c) { checkout_conflict_side(state, false, c); }, weak, app));
  // Deleting is offered only when our side is gone. If ours is missing and theirs exists, the
  // header shows Resolved, Use theirs and Delete; if both are missing, only Resolved and Delete
  // remain.
  if (!ours_exist)
    header = std::move(header).child(pane_button("tree-merge-delete", "tree.conflict.delete", 6, resolve_as_deleted, weak, app));

  auto pane = ulvo_gui::div()
                  .id(ElementId("tree-conflict", static_cast<std::int64_t>(shown.repo)))
                  .size_full()
                  .flex()
                  .flex_col()
                  .min_h(px(0))
                  .bg(palette.bg)
                  .child(std::move(header));
  if (!tree.shown->merge) {
    // Our side is tested first, so a file missing on both sides gets the title for ours. The last
    // title is for two existing sides without merged text.
    const char* title = !ours_exist     ? "tree.conflict.gone_ours"
                        : !theirs_exist ? "tree.conflict.gone_theirs"
                                        : "tree.conflict.whole";
    return AnyElement(std::move(pane).child(pane::state_block("tree-conflict-whole",
                                                              ulvo_components::primitives::icon::IconName::TriangleAlert,
                                                              tr(app, title), std::nullopt, ours_label + " \u00b7 " + theirs_label)));
  }
  // The path is part of the element id, so state the window keeps for one file's merge view isn't
  // carried over to the next file.
  auto merge = ulvo_components::git::merge::ThreeWayMerge(ulvo_gui::element_id("tree-merge-{}", shown.path), tree.shown->merge->chunks,
                                                         {ours_label, tr(app, "tree.base"), theirs_label})
                   .taken(tree.shown->merge->choices)
                   .on_take(std::make_shared<const std::function<void(std::size_t, ConflictChoice, ulvo_gui::Window&,
                                                                      ulvo_gui::App&)>>(
                       [weak](std::size_t index, ConflictChoice choice, ulvo_gui::Window&, ulvo_gui::App& owner) {
                         tree::with_tree(weak, owner,
                                         [&](Ruvo& state, TreeContext& c) { take_conflict_side(state, index, choice, c); });
                       }));
  // A zero basis with equal growth splits the height evenly between merge view and editor, however
  // long either text is. It is a function because each half needs a div of its own to move from.
  auto part = [] { return ulvo_gui::div().flex().flex_col().flex_1().flex_basis(px(0)).min_h(px(0)).padding_x(rems(0.75f)); };
  return AnyElement(std::move(pane)
                        .child(part().padding_y(rems(0.25f)).child(std::move(merge)))
                        .child(part().padding_y(rems(0.5f)).child(ulvo_gui::div().size_full().border(px(1)).border_color(
                            palette.border).child(ulvo_gui::view(tree.result_editor)))));
}

}  // namespace ulvo_tree::conflict_pane
