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

#include "apps/ulvo-tree/src/changes/pane.h"
#include "apps/ulvo-tree/src/tests/main_window_fixture.h"
#include "apps/ulvo-tree/src/workspace/changes/kept_merges.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/refresh.h"

namespace ulvo_tree::tree::testing {

class ChangePane : public MainWindowFixture {
 public:
  // Opens the window and the repository and lets its first status read finish.
  void open(const fs::path& repo) {
    open_drawing(
        repo,
        [this](ulvo_gui::Window& window, ulvo_gui::App& app) {
          ulvo_gui::AnyElement pane = ulvo_gui::div();
          if (content) {
            pane = content(main->tree, window, app);
          } else {
            main->tree.update(app, [&](Ruvo& state, TreeContext& cx) {
              if (state.shown->selected_change) pane = pane::render_change_pane(state, *state.shown->selected_change, window, cx);
            });
          }
          return ulvo_gui::AnyElement(ulvo_gui::div().size_full().flex().flex_col().child(std::move(pane)));
        },
        ulvo_gui::Size{1000, 640});
  }

  const ShownChange& shown() {
    static const ShownChange none;
    if (!tree().shown->selected_change) ADD_FAILURE() << "no change is shown";
    return tree().shown->selected_change ? *tree().shown->selected_change : none;
  }

  // Shows a change of the current repository as a click in the changes list does.
  void show(std::string path, diff::ChangeKind kind) {
    act([&](Ruvo& state, TreeContext& cx) { show_change(state, state.current.value_or(0), path, kind, cx); });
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
  // The git runs since the last look whose arguments hold `part`.
  std::vector<std::string> runs(std::string_view part) {
    return run_log_.runs_where([&](std::string_view run) { return run.find(part) != std::string_view::npos; });
  }

  // What the window shows in place of the change pane, when set before `open`.
  std::function<ulvo_gui::AnyElement(const ulvo_gui::Entity<Ruvo>&, ulvo_gui::Window&, ulvo_gui::App&)> content;
};

}  // namespace ulvo_tree::tree::testing
