/*
 * Keeps the unsaved merge result of a conflicted file from being lost while other changes are
 * shown. A result lives in the pane's merge and the result editor, in its repository's set-aside
 * results, or among those stored from an earlier tab, and moving it empties the place it came
 * from. It counts as unsaved while the editor's text differs from the merge's loaded text, so the
 * steps that follow a job settle a result by changing the loaded text. show_change must set aside
 * the old conflict before it replaces the selection, and take back the new one after.
 */
#include "apps/ulvo-tree/src/workspace/changes/kept_merges.h"

#include <utility>

#include "apps/ulvo-tree/src/workspace/changes/merge_records.h"
#include "apps/ulvo-tree/src/workspace/changes/pick.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::kept_merges {

using tree::OpenRepo;
using tree::Ruvo;
using tree::ShownChange;
using tree::TreeContext;

namespace {

// The side counts too: going from a file's conflicted side to its staged side is a move to another
// change, so the result is set aside.
bool same_change(const ShownChange& shown, RepoId id, const std::string& path, diff::ChangeKind kind) {
  return shown.repo == id && shown.path == path && shown.kind == kind;
}

// The shown conflict's merge leaves the pane: an unsaved result waits in its repository. Tells
// whether one was set aside.
bool set_aside(Ruvo& tree, TreeContext& cx) {
  // Must run while the selection still names the outgoing conflict, as its repository and path are
  // the key the result is kept under.
  bool kept = false;
  if (tree.shown->merge && tree.shown->selected_change && result_unsaved(tree, cx.app())) {
    if (OpenRepo* repo = tree::find_repo(tree, tree.shown->selected_change->repo)) {
      repo->merges->kept_merges.insert_or_assign(
          tree.shown->selected_change->path,
          tree::KeptMerge{std::move(*tree.shown->merge), tree.result_editor.read(cx.app()).text.text()});
      kept = true;
    }
  }
  // Runs in every case: a merge without edits, or one whose repository is gone, is dropped, and
  // after the move above only an emptied merge is left.
  tree.shown->merge.reset();
  return kept;
}

// A conflict shown again gets its set-aside result back at once; the read that follows keeps it
// (or, when the file changed on disk meanwhile, keeps it and says so).
void take_back(Ruvo& tree, TreeContext& cx) {
  // Needs a selection, which show_change has just made.
  ShownChange& shown = *tree.shown->selected_change;
  if (shown.kind != diff::ChangeKind::Conflicted) return;
  OpenRepo* repo = tree::find_repo(tree, shown.repo);
  if (!repo) return;
  auto kept = repo->merges->kept_merges.find(shown.path);
  if (kept == repo->merges->kept_merges.end()) return;
  // The source is copied into the view before the next line moves the merge away. View and merge
  // then agree, so changed_on_disk stays false until a read finds something else.
  shown.view = tree::TextConflict{kept->second.merge.source};
  // The loaded text travels inside the merge, so the result put back in the editor still counts as
  // unsaved.
  tree.shown->merge = std::move(kept->second.merge);
  pick::set_result_text(tree, std::move(kept->second.result), cx);
  repo->merges->kept_merges.erase(kept);
}

}  // namespace

bool result_unsaved(const Ruvo& tree, ulvo_gui::App& app) {
  // A comparison of texts, not a record of edits: with "a" loaded, typing "ab" makes it unsaved
  // and going back to "a" makes it saved again.
  return tree.shown->merge && tree.result_editor.read(app).text.text() != tree.shown->merge->loaded_text;
}

bool changed_on_disk(const Ruvo& tree) {
  // Before the first read there is no view to compare, which counts as unchanged.
  if (!tree.shown->merge || !tree.shown->selected_change || !tree.shown->selected_change->view) return false;
  const auto* read = std::get_if<tree::TextConflict>(&*tree.shown->selected_change->view);
  // A read that found no text conflict any more counts as a change as well.
  return !read || read->file != tree.shown->merge->source;
}

void keep_when_resolved(Ruvo& tree, TreeContext& cx) {
  if (set_aside(tree, cx)) {
    tree::report_error(tree, ulvo_ui::i18n::tr(cx.app(), "tree.conflict.resolved_outside"), tree::kRefusal, cx);
  }
}

namespace {

// The working text goes along as the mark by which take_stored_result tells whether the file still
// holds what was merged.
drafts::StoredMerge stored(const conflict::MergeState& merge, std::string result) {
  const auto* read = std::get_if<conflict::Mergeable>(&merge.source);
  return drafts::StoredMerge{read ? read->working_text : std::string(), std::move(result), merge.choices};
}

}  // namespace

std::map<std::string, drafts::StoredMerge> results_to_keep(const Ruvo& tree, const OpenRepo& repo, ulvo_gui::App& app) {
  // Later sources win for the same path: a stored result gives way to a set-aside one, and that to
  // the editor's current text. These are copies, so the workspace keeps its own results.
  std::map<std::string, drafts::StoredMerge> out = repo.merges->stored_merges;
  for (const auto& [path, kept] : repo.merges->kept_merges) out.insert_or_assign(path, stored(kept.merge, kept.result));
  if (tree.shown->selected_change && tree.shown->selected_change->repo == repo.id && result_unsaved(tree, app))
    out.insert_or_assign(tree.shown->selected_change->path, stored(*tree.shown->merge, tree.result_editor.read(app).text.text()));
  return out;
}

void take_stored_result(Ruvo& tree, TreeContext& cx) {
  OpenRepo* repo = tree.shown->selected_change ? tree::find_repo(tree, tree.shown->selected_change->repo) : nullptr;
  if (!repo) return;
  auto found = repo->merges->stored_merges.find(tree.shown->selected_change->path);
  if (found == repo->merges->stored_merges.end()) return;
  drafts::StoredMerge kept = std::move(found->second);
  // Erased before the checks, so a stored result gets one chance: it is taken back now or gone.
  repo->merges->stored_merges.erase(found);
  const auto* read = tree.shown->merge ? std::get_if<conflict::Mergeable>(&tree.shown->merge->source) : nullptr;
  // The choices must also match the fresh merge in number: three kept choices do not fit a merge
  // that now has two.
  if (!read || read->working_text != kept.file || kept.choices.size() != tree.shown->merge->choices.size()) {
    ulvo_base::log::info(tree::kLogTarget, "tree: the result kept for {} is dropped: the file changed since",
                         tree.shown->selected_change->path);
    return;
  }
  ulvo_base::log::info(tree::kLogTarget, "tree: the unsaved result of {} is back", tree.shown->selected_change->path);
  // The loaded text stays as the fresh read gave it, so a result that differs from it is unsaved
  // again.
  tree.shown->merge->choices = std::move(kept.choices);
  pick::set_result_text(tree, std::move(kept.result), cx);
}

tree::AfterJob show_saved_text(std::string path, std::string contents) {
  return [path = std::move(path), contents = std::move(contents)](Ruvo& tree, RepoId id, TreeContext& cx) {
    // Checked when the job is over, since the user may have moved to another change meanwhile.
    const auto& shown = tree.shown->selected_change;
    if (shown && shown->repo == id && shown->path == path && tree.shown->merge) {
      // What was saved, not what the editor holds now: if "ab" was saved and "abc" typed during
      // the job, the result remains unsaved.
      tree.shown->merge->loaded_text = contents;
      if (OpenRepo* repo = tree::find_repo(tree, id)) repo->merges->saved_merges.insert(path);
    }
    cx.notify();
  };
}

tree::AfterJob take_chosen_side(std::string path) {
  return [path = std::move(path)](Ruvo& tree, RepoId id, TreeContext& cx) {
    const auto& shown = tree.shown->selected_change;
    if (!shown || shown->repo != id || shown->path != path || !tree.shown->merge) return;
    // Here the editor's present text becomes the loaded one, whatever it is, so set_aside finds
    // nothing to keep when the merge leaves the pane.
    tree.shown->merge->loaded_text = tree.result_editor.read(cx.app()).text.text();
  };
}

}  // namespace ulvo_tree::kept_merges

namespace ulvo_tree::tree {

void show_change(Ruvo& tree, RepoId id, std::string path, diff::ChangeKind kind, TreeContext& cx) {
  if (!tree.shown->selected_change || !kept_merges::same_change(*tree.shown->selected_change, id, path, kind)) {
    kept_merges::set_aside(tree, cx);
    tree.shown->selected_change = ShownChange{.path = std::move(path), .repo = id, .kind = kind};
    // Looks up the new selection, so it has to follow the assignment. The read below then starts
    // with the result already in place.
    kept_merges::take_back(tree, cx);
  }
  load_change_view(tree, cx);
  cx.notify();
}

void forget_settled_merges(Ruvo& tree, RepoId id) {
  OpenRepo* repo = find_repo(tree, id);
  const auto* listed = repo ? std::get_if<status::WorkStatus>(&repo->status) : nullptr;
  // Without a status that was read, nothing is known to be settled and nothing is forgotten.
  if (!listed) return;
  auto unmerged = [&](const std::string& path) {
    for (const auto& entry : listed->entries)
      if (entry.path == path && std::holds_alternative<status::Conflicted>(entry.kind)) return true;
    return false;
  };
  // A path missing from the status counts as settled, just like one listed as something other than
  // conflicted.
  std::erase_if(repo->merges->saved_merges, [&](const std::string& path) { return !unmerged(path); });
  std::erase_if(repo->merges->stored_merges, [&](const auto& stored) { return !unmerged(stored.first); });
}

}  // namespace ulvo_tree::tree
