// The workspace's view until its panes exist: the window shell with a tab per open repository,
// the current repository's summary, and the recent list when none is open. Its root element
// carries the key context "tree" and the listeners of the suite's Open and New, of the network
// runs and the clone, of closing a repository, of the clean preview and of the external tools.
#include <string>
#include <utility>
#include <vector>

#include "apps/ulvo-tree/src/actions.h"
#include "apps/ulvo-tree/src/cloning.h"
#include "apps/ulvo-tree/src/network_push.h"
#include "apps/ulvo-tree/src/network_runs.h"
#include "apps/ulvo-tree/src/opening.h"
#include "apps/ulvo-tree/src/recovering.h"
#include "apps/ulvo-tree/src/tools.h"
#include "apps/ulvo-tree/src/tree.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/window.h"
#include "libs/ulvo-platform/apps.h"
#include "libs/ulvo-ui/commands.h"
#include "libs/ulvo-ui/i18n.h"
#include "libs/ulvo-ui/shell.h"

namespace ulvo_tree::tree {

namespace {

namespace tabs = ulvo_components::navigation::editor_tabs;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::rems;
using ulvo_ui::i18n::tr;
using ulvo_ui::i18n::tr_count;

// The tab shows the last component of the work tree's path, so /src/demo is titled "demo". A path
// with no last component, such as "/", has an empty filename and is shown whole, so that no tab is
// left without a title.
std::string tab_title(const OpenRepo& repo) {
  auto name = repo.paths.work_tree.filename().string();
  return name.empty() ? repo.paths.work_tree.string() : name;
}

// The pair of head and oid decides the text. A head without an oid is a branch that has no commit
// yet, a head with an oid is shown by its plain name, and no head at all means a detached one. The
// unborn case has to be tested first, since the second test would also accept it.
std::string branch_text(const status::WorkStatus& status, ulvo_gui::App& app) {
  if (status.head && !status.oid) return tr(app, "tree.branch.unborn", {{"branch", *status.head}});
  if (status.head) return *status.head;
  // A missing oid becomes an empty string here. Taking the substring from position 0 is valid for
  // a string of any length, so an oid shorter than seven characters is shown whole and an empty
  // one stays empty.
  return tr(app, "tree.branch.detached", {{"oid", status.oid.value_or("").substr(0, 7)}});
}

// Each entry counts once unless its kind is Ignored, so three entries of which one is ignored give
// 2. A result of 0 therefore means "nothing but ignored files", which the summary words as clean.
std::size_t changed_files(const status::WorkStatus& status) {
  std::size_t count = 0;
  for (const auto& entry : status.entries)
    if (!std::holds_alternative<status::Ignored>(entry.kind)) ++count;
  return count;
}

// The path is shown whatever the state of the status read. A finished read adds the branch and the
// change count, a failed one adds its error in the danger colour, and any other state adds
// nothing, so the path then stands alone.
ulvo_gui::AnyElement summary(const OpenRepo& repo, ulvo_gui::App& app) {
  const auto& palette = app.global<ulvo_components::theme::Theme>().palette;
  // The repository's id is part of the element's id, so the summaries of two repositories are
  // different elements to the toolkit when the user switches between them.
  auto lines = div().id(ElementId("tree-summary", static_cast<std::int64_t>(repo.id))).flex().flex_col().gap(rems(0.5f)).p(rems(1));
  // Adding a child consumes the element, so the result is assigned back before the next one is
  // added.
  lines = std::move(lines).child(div().text_color(palette.fg_muted).child(ulvo_base::readable(repo.paths.work_tree.string())));
  if (const auto* read = std::get_if<status::WorkStatus>(&repo.status)) {
    const std::size_t count = changed_files(*read);
    // Zero has a message of its own. Otherwise the count is passed twice: as a number for tr_count
    // and as the text that fills "n" in the message.
    std::string changes = count == 0 ? tr(app, "tree.clean")
                                     : tr_count(app, "tree.changed", count, {{"n", std::to_string(count)}});
    lines = std::move(lines).child(div().child(branch_text(*read, app))).child(div().child(std::move(changes)));
  } else if (const auto* failed = std::get_if<ReadFailed>(&repo.status)) {
    lines = std::move(lines).child(div().text_color(palette.danger).child(failed->error));
  }
  return ulvo_gui::AnyElement(std::move(lines));
}

// Lists the recent folders as clickable rows. When `git` holds a string instead of its other
// alternative, that string is shown as an error above the rows, and the rows are still drawn.
ulvo_gui::AnyElement start_page(const Ruvo& tree, const ulvo_gui::WeakEntity<Ruvo>& weak, ulvo_gui::App& app) {
  const auto& palette = app.global<ulvo_components::theme::Theme>().palette;
  auto list = div().id("tree-start").flex().flex_col().gap(rems(0.25f)).p(rems(1));
  if (const auto* missing = std::get_if<std::string>(&tree.git)) {
    list = std::move(list).child(div().text_color(palette.danger).child(tr(app, "tree.error.no_git", {{"error", *missing}})));
  }
  for (std::size_t i = 0; i < tree.recent.size(); ++i) {
    // This is a copy on purpose: the click handler captures it and runs after this function has
    // returned, when the recent list may have changed.
    auto path = tree.recent[i];
    list = std::move(list).child(
        div()
            .id(ElementId("tree-recent", static_cast<std::int64_t>(i)))
            .padding_x(rems(0.5f))
            .padding_y(rems(0.25f))
            .rounded(rems(0.25f))
            .hover([&](ulvo_gui::StyleRefinement s) { return std::move(s).bg(palette.hover); })
            .on_click([weak, path](const ulvo_gui::ClickEvent&, ulvo_gui::Window&, ulvo_gui::App& owner) {
              with_tree(weak, owner, [&](Ruvo& state, TreeContext& cx) { open_folder(state, path, cx); });
            })
            .child(ulvo_base::readable(path.string())));
  }
  return ulvo_gui::AnyElement(std::move(list));
}

// Tabs are keyed by the repository's id in decimal, not by position, so a select or close reaches
// the right repository even when the order of the tabs has changed since they were drawn.
tabs::EditorTabs repository_tabs(const Ruvo& tree, const ulvo_gui::WeakEntity<Ruvo>& weak) {
  std::vector<tabs::EditorTab> items;
  for (const auto& repo : tree.repos)
    items.push_back(tabs::EditorTab{.key = std::to_string(repo.id), .title = tab_title(repo), .icon = tabs::IconName::GitBranch});
  std::optional<std::string> selected;
  // With no current repository the selection stays empty and no key is passed as selected.
  if (tree.current) selected = std::to_string(*tree.current);
  // Reverses the std::to_string above: id 7 becomes the key "7" and is read back as 7. std::stoull
  // throws on text that does not start with a number, so the keys must stay plain ids.
  auto id_of = [](const std::string& key) { return static_cast<RepoId>(std::stoull(key)); };
  return tabs::EditorTabs("tree-tabs")
      .items(std::move(items))
      .selected(std::move(selected))
      .on_select([weak, id_of](const std::string& key, ulvo_gui::Window&, ulvo_gui::App& app) {
        with_tree(weak, app, [&](Ruvo& state, TreeContext& cx) { switch_repo(state, id_of(key), cx); });
      })
      .on_close([weak, id_of](const std::string& key, ulvo_gui::Window&, ulvo_gui::App& app) {
        with_tree(weak, app, [&](Ruvo& state, TreeContext& cx) { close_repo(state, id_of(key), cx); });
      });
}

}  // namespace

// Builds the frame from the workspace's present state: the shell, then the page, then a root
// element around both that carries the action listeners. The listeners hold the weak handle and go
// through with_tree, so they act on the workspace as it is when the action arrives, not as it was
// when drawn.
ulvo_gui::AnyElement Ruvo::render(ulvo_gui::Window&, TreeContext& cx) {
  auto weak = cx.weak_entity();
  const auto& palette = cx.app().global<ulvo_components::theme::Theme>().palette;
  using ulvo_ui::shell::Shell;
  const std::string title(ulvo_platform::apps::display_name(ulvo_platform::apps::kThisApp));
  // The tab strip is left out altogether when no repository is open.
  Shell shell = repos.empty() ? Shell(title, focus) : Shell(title, focus).tabs(repository_tabs(*this, weak));
  // `shown` is null when nothing is current or when the current id is not among the open
  // repositories. In both cases the start page is drawn, so the page below never reads a missing
  // repository.
  const OpenRepo* shown = current ? find_repo(*this, *current) : nullptr;
  auto page = div().size_full().bg(palette.surface).child(shown ? summary(*shown, cx.app()) : start_page(*this, weak, cx.app()));
  // The suite's Open and New listeners below still record the command, so each one goes on.
  return ulvo_gui::AnyElement(
      div()
          .id("tree")
          .size_full()
          .key_context("tree")
          .on_action<ulvo_ui::office::Open>(
              [weak](const ulvo_ui::office::Open&, ulvo_gui::Propagation& p, ulvo_gui::Window&, ulvo_gui::App& app) {
                p.propagate();
                // Open and New share pick_folder and differ only in the flag and in the function
                // handed to it: open_folder here, init_repo for New.
                with_tree(weak, app, [](Ruvo&, TreeContext& tcx) { pick_folder(true, open_folder, tcx); });
              })
          .on_action<ulvo_ui::office::New>(
              [weak](const ulvo_ui::office::New&, ulvo_gui::Propagation& p, ulvo_gui::Window&, ulvo_gui::App& app) {
                p.propagate();
                with_tree(weak, app, [](Ruvo&, TreeContext& tcx) { pick_folder(false, init_repo, tcx); });
              })
          // The network runs and the clone.
          .on_action<Fetch>([weak](const Fetch&, ulvo_gui::Window&, ulvo_gui::App& app) {
            with_tree(weak, app, [](Ruvo& state, TreeContext& tcx) { start_fetch_all(state, tcx); });
          })
          .on_action<Pull>([weak](const Pull&, ulvo_gui::Window&, ulvo_gui::App& app) {
            with_tree(weak, app, [](Ruvo& state, TreeContext& tcx) { start_pull(state, tcx); });
          })
          .on_action<Push>([weak](const Push&, ulvo_gui::Window&, ulvo_gui::App& app) {
            with_tree(weak, app, [](Ruvo& state, TreeContext& tcx) { start_push(state, tcx); });
          })
          .on_action<ForcePush>([weak](const ForcePush&, ulvo_gui::Window&, ulvo_gui::App& app) {
            // Unlike Fetch, Pull and Push, this does not call a start function directly but goes
            // through check_force_push.
            with_tree(weak, app, [](Ruvo& state, TreeContext& tcx) { check_force_push(state, tcx); });
          })
          .on_action<CloneRepository>([weak](const CloneRepository&, ulvo_gui::Window& window, ulvo_gui::App& app) {
            // The dialog needs the window as well as the state, so this listener names its window
            // parameter and the inner function captures it.
            with_tree(weak, app, [&](Ruvo& state, TreeContext& tcx) { open_clone_dialog(state, window, tcx); });
          })
          .on_action<CloseRepository>([weak](const CloseRepository&, ulvo_gui::Window&, ulvo_gui::App& app) {
            // Closes whichever repository is current when the action arrives, whereas a tab's
            // close button names its repository by key.
            with_tree(weak, app, [](Ruvo& state, TreeContext& tcx) { close_current(state, tcx); });
          })
          // The clean preview and the external tools.
          .on_action<CleanUntracked>([weak](const CleanUntracked&, ulvo_gui::Window&, ulvo_gui::App& app) {
            with_tree(weak, app, [](Ruvo& state, TreeContext& tcx) { open_clean(state, tcx); });
          })
          .on_action<Reveal>([weak](const Reveal&, ulvo_gui::Window&, ulvo_gui::App& app) {
            with_tree(weak, app, [](Ruvo& state, TreeContext& tcx) { reveal_repo_folder(state, tcx); });
          })
          .on_action<ChooseEditor>([weak](const ChooseEditor&, ulvo_gui::Window&, ulvo_gui::App& app) {
            // The action's own value is not read, so the choice is passed on as empty.
            with_tree(weak, app, [](Ruvo& state, TreeContext& tcx) { choose_editor(state, std::nullopt, tcx); });
          })
          .on_action<OpenTerminal>([weak](const OpenTerminal&, ulvo_gui::Window&, ulvo_gui::App& app) {
            with_tree(weak, app, [](Ruvo& state, TreeContext& tcx) { open_terminal(state, tcx); });
          })
          .child(std::move(shell).child(std::move(page))));
}

}  // namespace ulvo_tree::tree
