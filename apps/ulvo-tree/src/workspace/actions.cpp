/*
 * Supplies the workspace's key binding, its Repository menu and its folder panel. The binding and
 * the menu only name actions; the listeners on the window's root element carry them out. Choosing
 * folders is asynchronous: pick_folder returns at once, and its callback runs later on the
 * workspace, if that still exists.
 */
#include "apps/ulvo-tree/src/workspace/actions.h"

#include <optional>
#include <string>
#include <utility>

#include "apps/ulvo-tree/src/workspace/opening.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/desktop.h"
#include "libs/ulvo-gui/keymap.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::tree {

using ulvo_ui::i18n::tr;

void bind_tree_keys(ulvo_gui::App& app) {
  std::vector<ulvo_gui::KeyBinding> bindings;
  // The context must match the key context "tree" that render_tree sets on its root element, or
  // the key never reaches the action.
  bindings.emplace_back("secondary-w", CloseRepository{}, "tree");
  app.bind_keys(std::move(bindings));
}

std::vector<ulvo_gui::Menu> repository_menu(ulvo_gui::App& app) {
  using ulvo_gui::MenuItem;
  // The label is looked up once, here, so a menu already built keeps its old text after a change
  // of locale until it is built again.
  auto item = [&](std::string_view key, const ulvo_gui::Action& action) {
    return MenuItem::action(tr(app, key), ulvo_gui::BoxedAction(action.boxed_clone()));
  };
  ulvo_gui::Menu menu{tr(app, "tree.menu.repository"),
                      {
                          item("tree.clone", CloneRepository{}),
                          item("tree.close", CloseRepository{}),
                          MenuItem::separator(),
                          item("tree.net.fetch", Fetch{}),
                          item("tree.net.pull", Pull{}),
                          item("tree.net.push", Push{}),
                          item("tree.force.open", ForcePush{}),
                          MenuItem::separator(),
                          item("tree.tool.reveal_folder", Reveal{}),
                          item("tree.clean.open", CleanUntracked{}),
                          item("tree.tool.editor", ChooseEditor{}),
                      }};
  std::vector<ulvo_gui::Menu> menus;
  menus.push_back(std::move(menu));
  return menus;
}

namespace {

// A coroutine that takes its parameters by value, since it outlives the caller's lambda: its frame
// then holds its own copies across the wait.
ulvo_gui::Task<void> await_folders(ulvo_gui::PathPromptOptions options, FolderStep each,
                                   ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp cx) {
  ulvo_gui::PathsAnswer answer = co_await ulvo_gui::prompt_for_paths(cx.app(), options);
  auto tree = weak.upgrade();
  // The workspace may have gone while the panel stood open; the answer is then dropped.
  if (!tree) co_return;
  tree.update(cx.app(), [&](Ruvo& state, TreeContext& tcx) {
    // The outer test must come first: an answer holding an error has no inner optional to read.
    if (!answer) {
      report_error(state, tr(tcx.app(), "tree.error.panel", {{"error", answer.error().text()}}), kFailure, tcx);
      return;
    }
    if (!*answer) {
      ulvo_base::log::info(kMenuLogTarget, "tree: the folder panel was cancelled");
      return;
    }
    // One scope spans the whole answer, so two chosen folders mean two calls of `each` within a
    // single batch.
    OpenBatchScope answered(state);
    for (auto& folder : **answer) each(state, std::filesystem::path(std::move(folder)), tcx);
  });
}

}  // namespace

void pick_folder(bool multiple, FolderStep each, TreeContext& cx) {
  ulvo_gui::PathPromptOptions options{.files = false, .directories = true, .multiple = multiple};
  cx.spawn([options, each = std::move(each)](ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp async) {
      return await_folders(options, each, weak, async);
    })
      .detach();
}

void close_current(Ruvo& tree, TreeContext& cx) {
  if (tree.current) close_repo(tree, *tree.current, cx);
}

}  // namespace ulvo_tree::tree
