/*
 * Provides the helpers that the rest of the workspace shares: reporting a failure, finding a
 * repository by id, reading and setting input text, and changing the diff layout. Lookups return
 * pointers into the `tree.repos` vector, so adding or removing a repository can leave an earlier
 * pointer dangling; look the id up again instead of keeping one.
 */
#include "apps/ulvo-tree/src/workspace/tree.h"

#include <utility>

#include "apps/ulvo-tree/src/workspace/area_impl.h"
#include "apps/ulvo-tree/src/workspace/changes/merge_records.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/committing/commit_draft.h"
#include "apps/ulvo-tree/src/workspace/file_view/look_records.h"
#include "apps/ulvo-tree/src/workspace/history/history_records.h"
#include "apps/ulvo-tree/src/workspace/job_records.h"
#include "apps/ulvo-tree/src/workspace/places/places_records.h"
#include "apps/ulvo-tree/src/workspace/refs/refs_records.h"
#include "libs/ulvo-base/log.h"

namespace ulvo_tree::tree {

// The one place the area boxes are made and ended, where every record is complete.
template class Area<HistoryState>;
template class Area<SavedDraft>;
template class Area<InputsDraft>;
template class Area<RefsState>;
template class Area<PlacesState>;
template class Area<MergeResults>;
template class Area<JobQueue>;
template class Area<ShownState>;
template class Area<LookState>;

void report_error(Ruvo& tree, std::string text, ToastKind kind, TreeContext& cx,
                  std::optional<ulvo_components::feedback::toast::ToastAction> action) {
  // Logging comes before the root check and before `text` is moved into the toast, so a failure
  // still leaves a log line when the window's root is gone.
  ulvo_base::log::warn(kLogTarget, "tree: {}", text);
  if (!tree.root.upgrade()) return;
  ulvo_ui::shell::root::push_root_toast(tree.root, std::move(text), kind, cx.app(), std::move(action));
}

// The pointer leads into `tree.git` and is null while that holds the reason for having no program.
const git::GitProgram* git_program(const Ruvo& tree) { return std::get_if<git::GitProgram>(&tree.git); }

OpenRepo* find_repo(Ruvo& tree, RepoId id) {
  for (auto& repo : tree.repos)
    if (repo.id == id) return &repo;
  return nullptr;
}

const OpenRepo* find_repo(const Ruvo& tree, RepoId id) {
  for (const auto& repo : tree.repos)
    if (repo.id == id) return &repo;
  return nullptr;
}

// Null has two causes: no repository is current, or the current id matches none in `repos`.
OpenRepo* current_repo(Ruvo& tree) { return tree.current ? find_repo(tree, *tree.current) : nullptr; }

std::string input_text(const asks::Input& input, ulvo_gui::App& app) { return input.read(app).text; }

void set_input_text(const asks::Input& input, const std::string& value, ulvo_gui::App& app) {
  namespace text = ulvo_components::forms::text;
  input.update(app, [&](text::TextInput& state, text::TextInputContext& icx) { text::text_input_set_text(state, value, icx); });
}

void set_diff_layout(Ruvo& tree, DiffLayout layout, TreeContext& cx) {
  tree.diff_layout = layout;
  // Observers are notified even when `layout` equals the value already set.
  cx.notify();
}

}  // namespace ulvo_tree::tree
