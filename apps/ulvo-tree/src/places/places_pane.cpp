/*
 * Draws the details of the place picked in the Repository tab. Each draw looks the stored pick up
 * again in the repository's last read, so a place that is no longer listed gives way to the prompt
 * to pick one. Remotes, worktrees and submodules get their rows and buttons here, while stashes
 * and reflog entries go to `render_commit_pane` once details for the same commit are there. Button
 * actions run after the draw, so they capture copies of names and paths and no references into the
 * read.
 */
#include "apps/ulvo-tree/src/places/places_pane.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "apps/ulvo-tree/src/dialogs/ask_forms.h"
#include "apps/ulvo-tree/src/dialogs/ask_slot.h"
#include "apps/ulvo-tree/src/dialogs/ref_commands.h"
#include "apps/ulvo-tree/src/history/commit_pane.h"
#include "apps/ulvo-tree/src/panes/pane_parts.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/network/network_runs.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/places/places_records.h"
#include "components/src/feedback/states.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::tree {

namespace button = ulvo_components::buttons::button;
namespace records = ulvo_components::data_display::records;
namespace fs = std::filesystem;
using ulvo_gui::div;
using ulvo_gui::rems;
using ulvo_ui::i18n::tr;

namespace {

// Gives null when the section holds something other than its list, which lets callers treat it
// like a list without a match. The pointer leads into `section` and is valid only as long as that
// is.
template <class T>
const std::vector<T>* listed(const ReadResult<std::vector<T>>& section) {
  return std::get_if<std::vector<T>>(&section);
}

std::string joined_lines(const std::vector<std::string>& lines) {
  std::string out;
  // The separator is added before a line and only once there is text, so two URLs give one newline
  // between them and none at the end. An empty list gives an empty string.
  for (const auto& line : lines) {
    if (!out.empty()) out += '\n';
    // Remote URLs may carry credentials; only their display form is shown.
    out += network::url_for_display(line);
  }
  return out;
}

// For display only: the conversion may lose bytes that are not valid UTF-8, so actions must keep
// the `fs::path` itself.
std::string shown_path(const fs::path& path) { return ulvo_base::utf8_lossy(path.string()); }

ulvo_gui::AnyElement remote_details(network::Remote remote, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  auto rows = records::description_list_row_text(records::DescriptionList(), tr(app, "tree.remote.url"), joined_lines(remote.urls));
  // Git pushes to the fetch URLs when a remote has no push URLs of its own, so the row says so and
  // is not left blank.
  rows = records::description_list_row_text(std::move(rows), tr(app, "tree.remote.push_url"),
                                            remote.push_urls.empty() ? tr(app, "tree.remote.same") : joined_lines(remote.push_urls));
  const std::string name = remote.name;
  // Fetching and deleting need only the name, while the change form takes the whole remote and so
  // captures a copy of it.
  std::vector<PaneButton> buttons{
      {"tree.net.fetch", false, [name](Ruvo& tree, ulvo_gui::Window&, TreeContext& tcx) { network::fetch_remote(tree, name, tcx); }},
      {"tree.remote.change", false,
       [remote](Ruvo& tree, ulvo_gui::Window& window, TreeContext& tcx) { open_remote_form(tree, remote, window, tcx); }},
      {"tree.remote.delete", true, [name](Ruvo& tree, ulvo_gui::Window&, TreeContext& tcx) { moves::confirm_remove_remote(tree, name, tcx); }},
  };
  return pane_title(name, std::move(rows), pane_stack(std::move(buttons), cx), cx);
}

ulvo_gui::AnyElement worktree_details(const places::Worktree& worktree, const OpenRepo& repo, const places::Places& read,
                                      TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  records::DescriptionList rows;
  // A branch wins over a commit id, so the id is shown only for a worktree without a branch. One
  // with neither is described as bare.
  if (worktree.branch) {
    rows = records::description_list_row_text(std::move(rows), tr(app, "tree.worktree.on"), *worktree.branch);
  } else if (worktree.head) {
    rows = records::description_list_row_text(std::move(rows), tr(app, "tree.commit.id"), *worktree.head);
  } else {
    rows = records::description_list_row_text(std::move(rows), tr(app, "tree.worktree.on"), tr(app, "tree.worktree.bare"));
  }
  // The optional being set is what adds the row, even if the text in it is empty.
  if (worktree.locked) rows = records::description_list_row_text(std::move(rows), tr(app, "tree.worktree.locked"), *worktree.locked);
  if (worktree.prunable) {
    rows = records::description_list_row_text(std::move(rows), tr(app, "tree.worktree.prunable"), *worktree.prunable);
  }
  std::vector<PaneButton> buttons;
  // The repository's own folder offers nothing to open or remove.
  if (worktree.path != repo.paths.work_tree) {
    const fs::path path = worktree.path;
    // A prunable or bare worktree gets no button to open it, but it can still get the one to
    // remove it.
    if (!worktree.prunable && !worktree.bare) {
      buttons.push_back({"tree.worktree.open_it", false,
                         [path](Ruvo& tree, ulvo_gui::Window&, TreeContext& tcx) { open_folder(tree, path, tcx); }});
    }
    // The first worktree listed is the main one, which git never removes.
    const auto* all = listed(read.worktrees);
    // Take a list of `/a`, `/b` and `/c` with `/b` as the current work tree, none of them prunable
    // or bare. Picking `/a` offers only opening, since it stands first; `/b` offers nothing; `/c`
    // offers opening and removal. This relies on the list keeping the order in which git reports
    // it.
    const bool main_one = all && !all->empty() && all->front().path == worktree.path;
    if (!main_one) {
      buttons.push_back({"tree.worktree.delete", true,
                         [path](Ruvo& tree, ulvo_gui::Window&, TreeContext& tcx) { asks::confirm_remove_worktree(path, tree, tcx); }});
    }
  }
  return pane_title(shown_path(worktree.path), std::move(rows), pane_stack(std::move(buttons), cx), cx);
}

ulvo_gui::AnyElement submodule_details(const places::Submodule& submodule, const OpenRepo& repo, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  auto rows = records::description_list_row_text(records::DescriptionList(), tr(app, "tree.submodule.recorded"), submodule.recorded_oid);
  // One row tells what the submodule's folder holds: the commit checked out, the error if it could
  // not be read, or a text saying it is missing.
  std::string held;
  if (const auto* out = std::get_if<places::CheckedOut>(&submodule.state)) {
    held = out->head;
  } else if (const auto* broken = std::get_if<places::Unreadable>(&submodule.state)) {
    held = broken->error;
  } else {
    held = tr(app, "tree.submodule.missing");
  }
  rows = records::description_list_row_text(std::move(rows), tr(app, "tree.submodule.held"), std::move(held));
  const auto* out = std::get_if<places::CheckedOut>(&submodule.state);
  const std::string path = submodule.path;
  std::vector<PaneButton> buttons;
  // Updating is offered unless the recorded commit is already checked out, so an unreadable
  // submodule gets the button too. With `a1` recorded and `b2` checked out, both update and open
  // appear; with `a1` in both, only open; with nothing checked out, only update.
  if (!out || out->head != submodule.recorded_oid) {
    buttons.push_back({"tree.submodule.update", false,
                       [path](Ruvo& tree, ulvo_gui::Window&, TreeContext& tcx) { network::update_submodule(tree, path, tcx); }});
  }
  if (out) {
    // The submodule's path is relative to the work tree, so opening it needs the joined path,
    // while the update above takes the relative one.
    const fs::path folder = repo.paths.work_tree / path;
    buttons.push_back({"tree.submodule.open", false,
                       [folder](Ruvo& tree, ulvo_gui::Window&, TreeContext& tcx) { open_folder(tree, folder, tcx); }});
  }
  return pane_title(path, std::move(rows), pane_stack(std::move(buttons), cx), cx);
}

}  // namespace

}  // namespace ulvo_tree::tree

namespace ulvo_tree::tree {

// Returns a copy, so the result does not depend on how long `read` lives. An unknown name and a
// section without a list both give `nullopt`.
std::optional<network::Remote> find_remote(const places::Places& read, const std::string& name) {
  if (const auto* all = listed(read.remotes))
    for (const auto& remote : *all)
      if (remote.name == name) return remote;
  return std::nullopt;
}

// Paths are compared component by component without looking at the disk: `/a//b` matches `/a/b`,
// but `/a/b/` does not, and a symbolic link does not match its target.
std::optional<places::Worktree> find_worktree(const places::Places& read, const fs::path& path) {
  if (const auto* all = listed(read.worktrees))
    for (const auto& worktree : *all)
      if (worktree.path == path) return worktree;
  return std::nullopt;
}

// Compared as plain text, unlike worktrees, so the pick must hold the path exactly as the read
// spells it.
std::optional<places::Submodule> find_submodule(const places::Places& read, const std::string& path) {
  if (const auto* all = listed(read.submodules))
    for (const auto& submodule : *all)
      if (submodule.path == path) return submodule;
  return std::nullopt;
}

ulvo_gui::AnyElement place_pick_state(ulvo_gui::App& app) {
  return ulvo_gui::AnyElement(
      ulvo_components::feedback::states::EmptyState("tree-place-none", ulvo_components::feedback::states::IconName::Archive,
                                                    tr(app, "tree.places.pick")));
}

namespace {

// Whether the stash is still listed: one popped or dropped takes its details out of the pane.
bool stash_listed(const places::Places& read, const std::string& oid) {
  const auto* stashes = listed(read.stashes);
  // The commit id identifies the stash because its position in the list shifts when another one is
  // added or dropped.
  return stashes && std::ranges::any_of(*stashes, [&](const recover::StashEntry& entry) { return entry.oid == oid; });
}

// Whether the Repository tab's details are read, and read for this commit.
bool place_details_of(const OpenRepo& repo, const std::string& oid) {
  const CommitView& view = repo.places_state->place_view;
  // The id check keeps details read for an earlier pick from showing under the new one. Details
  // that have not arrived, or a result other than `CommitDetails`, also count as not read.
  return view.oid == oid && view.details && std::holds_alternative<look::CommitDetails>(*view.details);
}

}  // namespace

ulvo_gui::AnyElement render_places_pane(Ruvo& tree, ulvo_gui::Window& window, TreeContext& cx) {
  const OpenRepo* repo = current_repo(tree);
  // Each test guards the dereferences after it. No current repository, no read yet and no pick all
  // lead to the same prompt.
  if (!repo || !repo->places_state->places || !repo->places_state->place_selection) return place_pick_state(cx.app());
  const places::Places& read = *repo->places_state->places;
  const PlaceSelection& place = *repo->places_state->place_selection;
  if (const auto* remote = std::get_if<RemotePlace>(&place)) {
    // A lookup that fails does not return here; it leaves the chain and reaches the prompt at the
    // end.
    if (auto found = find_remote(read, remote->name)) return remote_details(std::move(*found), cx);
  } else if (const auto* worktree = std::get_if<WorktreePlace>(&place)) {
    if (auto found = find_worktree(read, worktree->path)) return worktree_details(*found, *repo, read, cx);
  } else if (const auto* submodule = std::get_if<SubmodulePlace>(&place)) {
    if (auto found = find_submodule(read, submodule->path)) return submodule_details(*found, *repo, cx);
  } else if (const auto* stash = std::get_if<StashPlace>(&place)) {
    // Both conditions are needed: the details may still be held after the stash has gone, and a
    // listed stash may not have its details yet.
    if (stash_listed(read, stash->oid) && place_details_of(*repo, stash->oid))
      return render_commit_pane(tree, repo->places_state->place_view, DetailsKind::Stash, window, cx);
  } else if (const auto* entry = std::get_if<recover::ReflogEntry>(&place)) {
    if (listed_reflog_entry(*repo) && place_details_of(*repo, entry->oid)) {
      return render_commit_pane(tree, repo->places_state->place_view, DetailsKind::Reflog, window, cx);
    }
  }
  // Reached when the picked place is no longer listed, and also while the details of a stash or
  // reflog entry are not there yet.
  return place_pick_state(cx.app());
}

}  // namespace ulvo_tree::tree
