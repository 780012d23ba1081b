/*
 * Runs git reads and the new worktree's folder panel as work that outlasts the call that began it.
 * A read takes a number from its repository, runs through `read_in_background` and comes back to
 * `store_places`, which checks that number; the panel waits in a coroutine and comes back to
 * `finish_worktree_folder`. Neither holds on to the repository while it waits: both carry its id
 * and look it up again, since it may be closed meanwhile. Button clicks reach the workspace
 * through a weak handle for the same reason.
 */
#include "apps/ulvo-tree/src/workspace/places/places_state.h"

#include <filesystem>
#include <optional>
#include <utility>

#include "apps/ulvo-tree/src/workspace/background_read.h"
#include "apps/ulvo-tree/src/workspace/places/places_records.h"
#include "components/src/forms/text.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::places {

using tree::current_repo;
using tree::find_repo;
using tree::kFailure;
using tree::OpenRepo;
using tree::report_error;
using tree::Ruvo;
using tree::TreeContext;

namespace fs = std::filesystem;
namespace button = ulvo_components::buttons::button;
using ulvo_ui::i18n::tr;

namespace {

// The parameters are taken by value because they must live in the coroutine's frame across the
// wait. The window travels as an id, looked up again afterwards, since it may close while the
// panel is up.
ulvo_gui::Task<void> worktree_panel_task(fs::path start, RepoId id, ulvo_gui::WindowId window_id,
                                         ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp cx) {
  ulvo_gui::NewPathAnswer answer = co_await ulvo_gui::prompt_for_new_path(cx.app(), start.string(), "");
  auto tree = weak.upgrade();
  ulvo_gui::Window* window = ulvo_gui::find_window(cx.app(), window_id);
  if (!tree || !window) co_return;
  tree.update(cx.app(), [&](Ruvo& state, TreeContext& tcx) {
    finish_worktree_folder(state, id, std::move(answer), *window, tcx);
  });
}

}  // namespace

void load_places(Ruvo& tree, RepoId id, TreeContext& cx) {
  const git::GitProgram* git = git_program(tree);
  if (!git) return;
  OpenRepo* repo = find_repo(tree, id);
  if (!repo) return;
  // Counted when a read starts, not when it ends: with reads 1 and 2 both running the count is 2,
  // so `store_places` drops read 1 whichever of them ends first.
  const std::uint64_t generation = ++repo->places_state->places_generation;
  // The background work gets its own copies of the git program and the work tree, so it never
  // touches the repository, which may change or close meanwhile.
  read_in_background([git = *git, work_tree = repo->paths.work_tree] { return places::read_places(git, work_tree); },
                     [id, generation](Ruvo& state, places::Places read, TreeContext& tcx) {
                       store_places(state, id, generation, std::move(read), tcx);
                     },
                     cx);
}

void store_places(Ruvo& tree, RepoId id, std::uint64_t generation, places::Places read, TreeContext& cx) {
  OpenRepo* repo = find_repo(tree, id);
  if (!repo || repo->places_state->places_generation != generation) return;
  repo->places_state->places = std::move(read);
  repo->places_state->place_rows.reset();
  cx.notify();
}

void pick_worktree_folder(Ruvo& tree, ulvo_gui::Window& window, TreeContext& cx) {
  const OpenRepo* repo = current_repo(tree);
  if (!repo) return;
  const fs::path& work_tree = repo->paths.work_tree;
  // A root has no folder beside it for the new worktree.
  if (!work_tree.has_relative_path()) return;
  fs::path start = work_tree.parent_path();
  cx.spawn([start = std::move(start), id = repo->id, window_id = window.id()](ulvo_gui::WeakEntity<Ruvo> weak,
                                                                             ulvo_gui::AsyncApp async) {
      return worktree_panel_task(start, id, window_id, weak, async);
    })
      .detach();
}

void finish_worktree_folder(Ruvo& tree, RepoId id, ulvo_gui::NewPathAnswer answer, ulvo_gui::Window& window,
                            TreeContext& cx) {
  // The answer has two layers, checked from the outside in: an error when the panel failed, then
  // an empty optional when it was cancelled. Only past both checks may `**answer` be read.
  if (!answer) {
    report_error(tree, tr(cx.app(), "tree.error.panel", {{"error", answer.error().text()}}), kFailure, cx);
    return;
  }
  if (!*answer) {
    ulvo_base::log::info(kPlacesLogTarget, "tree: the worktree folder panel was cancelled");
    return;
  }
  if (!find_repo(tree, id)) {
    ulvo_base::log::info(kPlacesLogTarget, "tree: the worktree's repository closed");
    return;
  }
  auto branch = ulvo_components::forms::text::text_input_with_placeholder(tr(cx.app(), "tree.worktree.branch"), window,
                                                                          cx.app());
  tree.ask = asks::Ask(asks::Worktree{fs::path(std::move(**answer)), std::move(branch), id, true});
  cx.notify();
}

}  // namespace ulvo_tree::places

namespace ulvo_tree::tree {

namespace button = ulvo_components::buttons::button;

button::Button run_on_click(button::Button button, ulvo_gui::WeakEntity<Ruvo> tree, RuvoClick action) {
  return std::move(button).on_click([tree = std::move(tree), action = std::move(action)](
                                        const ulvo_gui::ClickEvent&, ulvo_gui::Window& window, ulvo_gui::App& app) {
    if (auto alive = tree.upgrade()) {
      alive.update(app, [&](Ruvo& state, TreeContext& cx) { action(state, window, cx); });
    }
  });
}

}  // namespace ulvo_tree::tree
