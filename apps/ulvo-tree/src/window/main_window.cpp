#include "apps/ulvo-tree/src/window/main_window.h"

#include <memory>
#include <utility>

#include "apps/ulvo-tree/src/changes/conflict_pane.h"
#include "apps/ulvo-tree/src/dialogs/ref_commands.h"
#include "apps/ulvo-tree/src/window/sidebar.h"
#include "apps/ulvo-tree/src/workspace/actions.h"
#include "apps/ulvo-tree/src/workspace/changes/change_actions.h"
#include "apps/ulvo-tree/src/workspace/changes/kept_merges.h"
#include "apps/ulvo-tree/src/workspace/changes/pick.h"
#include "apps/ulvo-tree/src/workspace/committing/committing_state.h"
#include "apps/ulvo-tree/src/workspace/drafts.h"
#include "apps/ulvo-tree/src/workspace/file_view/look_state.h"
#include "apps/ulvo-tree/src/workspace/history/commit_state.h"
#include "apps/ulvo-tree/src/workspace/history/hist_state.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/decorations.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-gui/window.h"
#include "libs/ulvo-platform/git.h"
#include "libs/ulvo-platform/startup.h"
#include "libs/ulvo-ui/commands.h"
#include "libs/ulvo-ui/i18n.h"
#include "libs/ulvo-ui/opening.h"
#include "libs/ulvo-ui/settings.h"

namespace ulvo_tree::tree {

namespace fs = std::filesystem;
namespace text = ulvo_components::forms::text;
using ulvo_ui::i18n::tr;
using ulvo_ui::i18n::tr_count;

namespace {

// The git to use, found without running it; its version is read beside the window's first frame.
ReadResult<git::GitProgram> locate_git(std::optional<git::LocatedProgram>& to_check) {
  auto located = git::locate_git_program();
  if (located) {
    to_check = *located;
    return located->program;
  }
  const std::string failure = located.error().chain();
  ulvo_base::log::error(kLogTarget, "tree: {}", failure);
  return failure;
}

// A "git" setting that cannot be read names no git: the locator went on as without one. The
// settings window shows why, as it shows every app setting that cannot be read.
void report_unreadable_git_setting(ulvo_gui::App& app) {
  app.spawn([](ulvo_gui::AsyncApp cx) -> ulvo_gui::Task<void> {
       auto read = [] { return ulvo_platform::git::read_git_setting(); };
       auto stored = co_await cx.background().spawn(read);
       if (stored) co_return;
       const std::string text = stored.error().chain();
       ulvo_base::log::error(kLogTarget, "tree: the Git setting is unreadable and counts as none: {}", text);
       cx.app().update_default_global<ulvo_ui::settings::Current>(
           [&](ulvo_ui::settings::Current& current, ulvo_gui::App&) { current.app_unreadable["git"] = text; });
       cx.app().refresh_windows();
     })
      .detach();
}

ulvo_gui::Entity<text::TextInput> single_line(std::string_view placeholder_key, ulvo_gui::Window& window, ulvo_gui::App& app) {
  return text::text_input_with_placeholder(tr(app, placeholder_key), window, app);
}

ulvo_gui::Entity<text::TextInput> multi_line(std::string_view placeholder_key, ulvo_gui::Window& window, ulvo_gui::App& app) {
  return app.new_entity<text::TextInput>([&](text::TextInputContext& cx) {
    return text::text_input_rows(text::text_input_placeholder(text::text_input_new(window, cx), tr(app, placeholder_key)), 3, 8);
  });
}

// Reads recent.json on the recent lane, ahead of every later change of it.
void read_recent_list(const ulvo_gui::Entity<Ruvo>& tree, const fs::path& file, ulvo_gui::App& app) {
  auto weak = tree.downgrade();
  tree.update(app, [&](Ruvo& state, TreeContext&) {
    state.recent_lane.run(app, [file, weak]() -> recent::RecentLane::Step {
      auto read = recent::read_recent(file);
      return [read = std::move(read), weak](ulvo_gui::App& owner) {
        auto alive = weak.upgrade();
        if (!alive) return;
        alive.update(owner, [&](Ruvo& ruvo, TreeContext& cx) {
          if (read) {
            ruvo.recent = *read;
            cx.notify();
            return;
          }
          report_error(ruvo, tr(owner, "tree.error.recent", {{"error", read.error().chain()}}), kFailure, cx);
        });
      };
    });
  });
}

// The drafts kept from earlier runs, less those of repositories gone since. An entry that does
// not read is left out; a file that does not read at all is moved aside, never written over.
// Returns what the window is to say about what could not be read.
std::optional<std::string> read_kept_drafts(Ruvo& state, const fs::path& file, ulvo_gui::App& app) {
  auto read = drafts::read_drafts(file);
  if (!read) {
    const std::string error = read.error().chain();
    ulvo_base::log::warn(kLogTarget, "tree: the kept drafts are unreadable: {}", error);
    auto aside = drafts::move_aside(file);
    if (!aside) {
      state.drafts_file = drafts::DraftsFile::refusing(file, fmt::format("{} is left as it is: {}", file.string(),
                                                                           aside.error().chain()));
      return tr(app, "tree.error.drafts_unreadable", {{"error", error}, {"file", file.string()}});
    }
    ulvo_base::log::warn(kLogTarget, "tree: the unreadable drafts are moved to {}", aside->string());
    state.drafts_file = drafts::DraftsFile(file, {});
    return tr(app, "tree.error.drafts_unreadable", {{"error", error}, {"file", aside->string()}});
  }
  for (const auto& dropped : read->dropped) ulvo_base::log::warn(kLogTarget, "tree: a kept draft is left out: {}", dropped);
  const auto held = drafts::drafts_bytes(read->store);
  for (const auto& gone : drafts::drop_gone(read->store))
    ulvo_base::log::info(kLogTarget, "tree: the draft of {} is dropped: the repository is gone", gone);
  state.drafts = std::move(read->store);
  // What the files hold as read: a draft left out or dropped goes at the next keep.
  state.drafts_file = drafts::DraftsFile(file, held ? *held : drafts::DraftsBytes{});
  if (read->dropped.empty()) return std::nullopt;
  return tr_count(app, "tree.error.drafts_entries", read->dropped.size(),
                  {{"n", std::to_string(read->dropped.size())}, {"error", read->dropped.front()}});
}

// The subscriptions the workspace keeps for its life: the search input's Enter, the window's
// activation, the app's quit and the window's close.
void follow_window(const ulvo_gui::Entity<Ruvo>& tree, ulvo_gui::Window& window, ulvo_gui::App& app) {
  auto weak = tree.downgrade();
  tree.update(app, [&](Ruvo& state, TreeContext& cx) {
    state.subscriptions.push_back(cx.subscribe<text::TextInputEvent>(
        state.search_input, [](Ruvo& ruvo, auto, text::TextInputEvent event, TreeContext& tcx) {
          if (event == text::TextInputEvent::Submitted) hist::apply_search(ruvo, tcx);
          if (event == text::TextInputEvent::Changed) hist::search_text_changed(ruvo, tcx);
        }));
    state.subscriptions.push_back(window.on_active_change([weak](ulvo_gui::Window& changed) {
      if (!changed.active()) return;
      changed.app().defer([weak](ulvo_gui::App& owner) {
        if (auto alive = weak.upgrade()) {
          alive.update(owner, [](Ruvo& ruvo, TreeContext& tcx) {
            if (ruvo.current) committing::ask_identity(ruvo, *ruvo.current, tcx);
          });
        }
      });
    }));
    auto stop_runs = [weak](ulvo_gui::App& owner) {
      if (auto alive = weak.upgrade()) alive.update(owner, [](Ruvo& ruvo, TreeContext& tcx) { stop_all_runs(ruvo, tcx); });
    };
    state.subscriptions.push_back(app.on_quit(stop_runs));
    state.subscriptions.push_back(ulvo_gui::on_should_close(window, [stop_runs](ulvo_gui::Window&, ulvo_gui::App& owner) {
      stop_runs(owner);
      return true;
    }));
    // Both ways out keep what was typed, written before the window and its workspace go; when it
    // cannot be written, the user's quit and the window's close wait for the user's answer.
    auto keep_or_ask = [weak](ulvo_gui::App& owner) {
      bool kept = true;
      if (auto alive = weak.upgrade())
        alive.update(owner, [&](Ruvo& ruvo, TreeContext& tcx) { kept = drafts::keep_all_drafts_or_ask(ruvo, tcx); });
      return kept;
    };
    app.set_global(ulvo_ui::commands::QuitHook{std::make_shared<std::function<void(ulvo_gui::App&)>>(
        [keep_or_ask](ulvo_gui::App& owner) {
          if (keep_or_ask(owner)) owner.quit();
        })});
    // A quit that does not come from the user's (a "Quit Anyway", the framework's own) only keeps.
    state.subscriptions.push_back(app.on_quit([weak](ulvo_gui::App& owner) {
      if (auto alive = weak.upgrade())
        alive.update(owner, [](Ruvo& ruvo, TreeContext& tcx) { (void)drafts::keep_all_drafts(ruvo, tcx.app()); });
    }));
    state.subscriptions.push_back(ulvo_gui::on_should_close(window, [keep_or_ask](ulvo_gui::Window&, ulvo_gui::App& owner) {
      return keep_or_ask(owner);
    }));
  });
}

}  // namespace

MainWindow build_main_window(ulvo_platform::apps::App app, ulvo_gui::Window& window, ulvo_gui::App& cx) {
  bind_tree_keys(cx);
  auto folder = ulvo_platform::apps::app_dir(app);
  if (!folder) ulvo_platform::startup::report_startup_failure(app, folder.error().chain());
  const fs::path recent_path = *folder / "recent.json";
  std::optional<git::LocatedProgram> to_check;
  std::optional<std::string> drafts_problem;
  auto tree = cx.new_entity<Ruvo>([&](TreeContext&) {
    Ruvo state{.git = locate_git(to_check)};
    state.recent_path = recent_path;
    state.commit_subject = single_line("tree.commit.subject", window, cx);
    state.commit_body = multi_line("tree.commit.body", window, cx);
    state.result_editor = ulvo_components::editor::state::code_editor_new("", window, cx);
    state.search_input = single_line("tree.search", window, cx);
    state.tools = tools::read_tools(*folder / "tools.json");
    drafts_problem = read_kept_drafts(state, *folder / "drafts.json", cx);
    return state;
  });
  tree.update(cx, [&](Ruvo& state, TreeContext& tcx) {
    state.changes = changes::changes_new(tree, cx);
    if (to_check) check_git(state, std::move(*to_check), tcx);
  });
  read_recent_list(tree, recent_path, cx);
  follow_window(tree, window, cx);
  report_unreadable_git_setting(cx);

  auto root = ulvo_ui::shell::root::tree_root(app, ulvo_gui::AnyView(tree), repository_menu(cx), window, cx);
  tree.update(cx, [&](Ruvo& state, TreeContext& tcx) {
    state.root = root.downgrade();
    state.focus.focus(window);
    if (state.tools.error) {
      report_error(state, tr(cx, "tree.error.tools_file", {{"error", *state.tools.error}}), kFailure, tcx);
    }
    if (drafts_problem) report_error(state, std::move(*drafts_problem), kFailure, tcx);
    OpenBatchScope launch(state);
    state.launch_batch = state.open_order.gathering;
    for (auto& path : ulvo_ui::opening::launch_files(cx)) open_folder(state, fs::path(std::move(path)), tcx);
  });
  ulvo_ui::opening::on_open(cx, tree, [](Ruvo& state, std::string path, TreeContext& tcx) {
    open_folder(state, fs::path(std::move(path)), tcx);
  });
  return {tree, root};
}

ulvo_gui::AnyView build_tree(ulvo_platform::apps::App app, ulvo_gui::Window& window, ulvo_gui::App& cx) {
  return ulvo_gui::AnyView(build_main_window(app, window, cx).root);
}

}  // namespace ulvo_tree::tree
