#pragma once
// The change pane over real repositories in temporary folders: the workspace of a main window
// whose only content is the pane of the shown change, a git that logs every run it is asked for,
// and helpers that show a change as the changes list does and find the pane's lines by text.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/ulvo-tree/src/opening.h"
#include "apps/ulvo-tree/src/pane.h"
#include "apps/ulvo-tree/src/refresh.h"
#include "apps/ulvo-tree/src/seam.h"
#include "apps/ulvo-tree/src/tests/git_run_log.h"
#include "apps/ulvo-tree/src/tree.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/testing/fake_desktop.h"
#include "libs/ulvo-ui/commands.h"
#include "libs/ulvo-ui/opening.h"
#include "libs/ulvo-ui/tests/shell_fixture.h"
#include "tests/support/git_repo.h"

namespace ulvo_tree::tree::testing {

namespace fs = std::filesystem;

class ChangePane : public ::testing::Test, public ulvo_ui::testing::ShellFixture {
 public:
  ChangePane() {
    ulvo_ui::commands::declare_office_actions();
    ulvo_test::write_fake_git(dir / "git" / "git",
                              "echo \"$*\" >> '" + git_log.string() + "'\nexec '" + ulvo_test::test_git() + "' \"$@\"\n");
    env.set("ULVO_GIT", (dir / "git" / "git").string());
  }

  // Opens the window and the repository and lets its first status read finish.
  void open(const fs::path& repo) {
    w.emplace(
        [this](ulvo_gui::Window& window, ulvo_gui::App& app) {
          if (!main) main = build_main_window(ulvo_platform::apps::App::UlvoTree, window, app);
          ulvo_gui::AnyElement pane = ulvo_gui::div();
          if (content) {
            pane = content(main->tree, window, app);
          } else {
            main->tree.update(app, [&](Ruvo& state, TreeContext& cx) {
              if (state.selected_change) pane = pane::render_change_pane(state, *state.selected_change, window, cx);
            });
          }
          return ulvo_gui::AnyElement(ulvo_gui::div().size_full().flex().flex_col().child(std::move(pane)));
        },
        ulvo_gui::Size{1000, 640},
        [this](ulvo_gui::App& app) {
          install_globals(app);
          auto [sender, receiver] = ulvo_base::unbounded_channel<std::string>();
          ulvo_ui::opening::set_asked(app, std::move(receiver));
          later = std::make_shared<ulvo_ui::opening::PathSender>(std::move(sender));
          desktop = ulvo_gui::testing::install_fake_desktop(app);
        });
    settle();
    act([&](Ruvo& state, TreeContext& cx) { open_folder(state, repo, cx); });
  }

  // Runs what is pending and draws the pane as it now stands.
  void settle() {
    w->harness.run_until_idle();
    w->redraw();
  }
  template <class F>
  void act(F fn) {
    main->tree.update(app(), [&](Ruvo& state, TreeContext& cx) { fn(state, cx); });
    settle();
  }
  ulvo_gui::App& app() { return w->app(); }
  const Ruvo& tree() { return main->tree.read(app()); }
  const ShownChange& shown() {
    static const ShownChange none;
    if (!tree().selected_change) ADD_FAILURE() << "no change is shown";
    return tree().selected_change ? *tree().selected_change : none;
  }

  // Shows a change of the current repository as a click in the changes list does.
  void show(std::string path, diff::ChangeKind kind) {
    act([&](Ruvo& state, TreeContext& cx) {
      state.selected_change = ShownChange{.path = path, .repo = state.current.value_or(0), .kind = kind};
      state.merge.reset();
      load_change_view(state, cx);
    });
  }
  // Reads the status again and lets the reads that follow it finish.
  void refresh() {
    act([](Ruvo& state, TreeContext& cx) {
      if (state.current) refresh_repo(state, *state.current, cx);
    });
  }

  // The id of the shown diff's line with this text and kind.
  ulvo_gui::ElementId line(std::string_view text, ulvo_components::git::diff::DiffLineKind kind) {
    const auto* display = shown().view ? std::get_if<diff::TextDisplay>(&*shown().view) : nullptr;
    if (display) {
      for (std::size_t b = 0; b < display->blocks->size(); ++b) {
        const auto* hunk = std::get_if<ulvo_components::git::diff::DiffHunk>(&(*display->blocks)[b]);
        if (!hunk) continue;
        for (std::size_t l = 0; l < hunk->lines.size(); ++l)
          if (hunk->lines[l].text == text && hunk->lines[l].kind == kind) return ulvo_gui::element_id("line-{}-{}", b, l);
      }
    }
    ADD_FAILURE() << "the shown diff has no line " << text;
    return ulvo_gui::ElementId("missing");
  }
  // The hunk button of the shown diff's first hunk.
  ulvo_gui::ElementId first_hunk() {
    const auto* display = shown().view ? std::get_if<diff::TextDisplay>(&*shown().view) : nullptr;
    if (display) {
      for (std::size_t b = 0; b < display->blocks->size(); ++b)
        if (std::holds_alternative<ulvo_components::git::diff::DiffHunk>((*display->blocks)[b]))
          return ulvo_gui::element_id("hunk-{}", b);
    }
    ADD_FAILURE() << "the shown diff has no hunk";
    return ulvo_gui::ElementId("missing");
  }
  void click(ulvo_gui::ElementId id, bool shift = false) {
    w->input.click(id, ulvo_gui::MouseButton::Left, ulvo_gui::Modifiers{.shift = shift});
    settle();
  }
  bool drawn(ulvo_gui::ElementId id) { return w->harness.bounds(id).has_value(); }
  // Whether any line of the shown diff can be clicked.
  bool any_clickable_line() {
    const auto* display = shown().view ? std::get_if<diff::TextDisplay>(&*shown().view) : nullptr;
    if (!display) return false;
    for (std::size_t b = 0; b < display->blocks->size(); ++b) {
      const auto* hunk = std::get_if<ulvo_components::git::diff::DiffHunk>(&(*display->blocks)[b]);
      for (std::size_t l = 0; hunk && l < hunk->lines.size(); ++l)
        if (drawn(ulvo_gui::element_id("line-{}-{}", b, l))) return true;
    }
    return false;
  }
  // Clicks the element read out as `name` (a segment of the pane's controls, a button).
  void click_named(std::string_view name) {
    const auto* node = w->accessible_named(name);
    if (!node) {
      ADD_FAILURE() << "nothing is read out as " << name;
      return;
    }
    w->input.click(node->bounds.center());
    settle();
  }
  std::vector<std::string> toasts() {
    std::vector<std::string> out;
    for (const auto& entry : main->root.read(app()).toaster.read(app()).entries) out.push_back(entry.toast.message);
    return out;
  }
  // The git runs since the last look whose arguments hold `part`.
  std::vector<std::string> runs(std::string_view part) {
    return run_log_.runs_where([&](std::string_view run) { return run.find(part) != std::string_view::npos; });
  }

  // What the window shows in place of the change pane, when set before `open`.
  std::function<ulvo_gui::AnyElement(const ulvo_gui::Entity<Ruvo>&, ulvo_gui::Window&, ulvo_gui::App&)> content;
  fs::path git_log = dir / "git.log";
  std::optional<ulvo_components::testing::WidgetWindow> w;
  std::optional<MainWindow> main;
  std::shared_ptr<ulvo_ui::opening::PathSender> later;
  std::shared_ptr<ulvo_gui::testing::FakeDesktop> desktop;

 private:
  GitRunLog run_log_{git_log};
};

}  // namespace ulvo_tree::tree::testing
