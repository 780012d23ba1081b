/*
 * Draws the commit list of the current repository under a mode choice and a search box.
 * `render_history_tab` looks the repository up on each draw, builds the controls and hands the
 * remaining height to `list_area`, whose checks run in a fixed order: error, search being read,
 * nothing found, list. Handlers hold a weak handle to the `Ruvo` and act through `with_tree`, so a
 * click changes workspace state and a later draw shows it. One table, `kModes`, supplies the
 * options and both conversions between a mode and its text.
 */
#include "apps/ulvo-tree/src/history/history_tab.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/history/commit_state.h"
#include "apps/ulvo-tree/src/workspace/history/hist_state.h"
#include "apps/ulvo-tree/src/workspace/history/history_records.h"
#include "components/src/feedback/states.h"
#include "components/src/forms/search.h"
#include "components/src/forms/select.h"
#include "components/src/git/commits.h"
#include "components/src/motion/spinner.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::tree {

namespace commits = ulvo_components::git::commits;
namespace choice = ulvo_components::forms::select;
namespace spinner = ulvo_components::motion::spinner;
namespace states = ulvo_components::feedback::states;
using hist::FindMode;
using ulvo_components::primitives::icon::IconName;
using ulvo_gui::div;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_ui::i18n::tr;

namespace {

// The order here is the order of the options, and the first entry is the fallback of
// `find_mode_value`. Each string is both the option's value and the end of its translation key, so
// a new mode needs an entry, a larger array size and a text under that key.
constexpr std::array<std::pair<FindMode, std::string_view>, 4> kModes{{
    {FindMode::Message, "message"},
    {FindMode::Author, "author"},
    {FindMode::Hash, "hash"},
    {FindMode::Content, "content"},
}};

std::vector<choice::SelectOption> mode_options(ulvo_gui::App& app) {
  std::vector<choice::SelectOption> options;
  for (const auto& [mode, value] : kModes) {
    // For example "author" becomes the value "author" with the text of "tree.find.author".
    options.push_back({.value = std::string(value), .label = tr(app, fmt::format("tree.find.{}", value))});
  }
  return options;
}

// A search being read: said so, rather than rows that look like its result.
ulvo_gui::AnyElement searching(ulvo_gui::App& app) {
  const auto& palette = app.global<ulvo_components::theme::Theme>().palette;
  return ulvo_gui::AnyElement(div()
                                  .id("tree-log-searching")
                                  .size_full()
                                  .flex()
                                  .flex_col()
                                  .items_center()
                                  .justify_center()
                                  .gap(rems(0.5f))
                                  .text_color(palette.fg_muted)
                                  .child(spinner::Spinner("tree-log-spinner").size(3))
                                  .child(tr(app, "tree.log.searching")));
}

ulvo_gui::AnyElement list_area(const OpenRepo& repo, const ulvo_gui::WeakEntity<Ruvo>& weak, ulvo_gui::App& app) {
  // Checked first, so a failed read shows its error even when rows of an earlier read are still
  // held.
  if (repo.history->history_error) {
    return ulvo_gui::AnyElement(states::ErrorView("tree-log-error", IconName::TriangleAlert, tr(app, "tree.log.unread"))
                                    .detail(*repo.history->history_error));
  }
  // The rows of the query before are no answer to this one.
  if (repo.history->search && repo.history->search != repo.history->rows_search && repo.history->history_loading) return searching(app);
  // Empty rows alone prove nothing: before the first read has ended, or while one runs, the code
  // falls through and draws a list without rows instead of claiming there are no commits.
  if (repo.history->commit_items.empty() && repo.history->history_read && !repo.history->history_loading) {
    // Chosen by `rows_search`, the query the rows came from, not by `search`, which may already be
    // a newer one.
    const char* said = repo.history->rows_search ? "tree.log.none_found" : "tree.log.none";
    return ulvo_gui::AnyElement(states::EmptyState("tree-log-empty", IconName::GitCommitHorizontal, tr(app, said)));
  }
  // The handlers run after this draw has returned, so they capture the weak handle and not the
  // `repo` reference.
  auto on_select = std::make_shared<const std::function<void(std::string_view, ulvo_gui::Window&, ulvo_gui::App&)>>(
      [weak](std::string_view hash, ulvo_gui::Window&, ulvo_gui::App& owner) {
        with_tree(weak, owner, [&](Ruvo& state, TreeContext& cx) {
          // The hash arrives as a view, so an owned string is made for the load.
          load_commit_details(state, DetailsKind::Commit, std::string(hash), cx);
        });
      });
  auto on_more = std::make_shared<const std::function<void(ulvo_gui::App&)>>([weak](ulvo_gui::App& owner) {
    with_tree(weak, owner, [](Ruvo& state, TreeContext& cx) {
      // `current` is looked at again here because it may have become empty since the list was
      // drawn.
      if (state.current) hist::load_history(state, *state.current, false, cx);
    });
  });
  // The repository's id is part of the element id, so two repositories' lists count as different
  // elements.
  auto list = commits::CommitList(ulvo_gui::ElementId("tree-log", static_cast<std::int64_t>(repo.id)), repo.history->commit_items)
                  .on_select(std::move(on_select))
                  .on_load_more(std::move(on_more));
  // The lanes belong to the plain History's rows, whatever query is being read meanwhile.
  if (!repo.history->rows_search) list = std::move(list).graph(repo.history->graph_layout.graph());
  if (repo.history->commit_view.oid) list = std::move(list).selected(*repo.history->commit_view.oid);
  // The scroll offset is kept per query: another query's rows start at the top.
  const ulvo_gui::ElementId query_rows("tree-log-query", static_cast<std::int64_t>(repo.history->rows_search_changes));
  return ulvo_gui::AnyElement(div().id(query_rows).size_full().child(std::move(list)));
}

}  // namespace

namespace {

// The search box's least width: a query a user can read.
constexpr float kSearchLeastRems = 7;

}  // namespace

FindMode find_mode_of(std::string_view value) {
  for (const auto& [mode, name] : kModes)
    if (name == value) return mode;
  // Also the result for an empty value.
  return FindMode::Message;
}

// The view points at a string literal in `kModes`, so it stays valid for the whole run and callers
// need no copy.
std::string_view find_mode_value(FindMode mode) {
  for (const auto& [each, name] : kModes)
    if (each == mode) return name;
  // Reached only for a mode that has no entry in the table. It gives "message", which
  // `find_mode_of` reads back as `Message`, so both directions share one fallback.
  return kModes.front().second;
}

ulvo_gui::AnyElement render_history_tab(const ulvo_gui::Entity<Ruvo>& tree, ulvo_gui::Window&, ulvo_gui::App& app) {
  const Ruvo& state = tree.read(app);
  const OpenRepo* repo = state.current ? find_repo(state, *state.current) : nullptr;
  // Covers both no current repository and an id that `find_repo` doesn't find; the search controls
  // are left out as well.
  if (!repo) return ulvo_gui::AnyElement(div());
  // Weak, so that the handlers kept by the drawn elements don't keep the `Ruvo` alive.
  auto weak = tree.downgrade();
  auto find = choice::select_on_change(choice::Select("tree-find", mode_options(app))
                                           .value(std::string(find_mode_value(state.search_mode)))
                                           .label(tr(app, "tree.find"))
                                           .size(choice::SelectSize::Small),
                                       [weak](const choice::SelectOption& chosen, ulvo_gui::Window&, ulvo_gui::App& owner) {
                                         with_tree(weak, owner, [&](Ruvo& ruvo, TreeContext& cx) {
                                           // The select keeps no choice of its own here: the value
                                           // goes back through the table into the workspace, and
                                           // the next draw sets the select from `search_mode`.
                                           hist::choose_search_mode(ruvo, find_mode_of(chosen.value), cx);
                                         });
                                       });
  // The choice as wide as its widest label, each whole on one line, and the search box beside
  // it with room for a query; where the row holds not both, the box goes under the choice.
  auto controls = div()
                      .flex()
                      .flex_row()
                      .flex_wrap()
                      .items_center()
                      .gap(rems(0.5f))
                      .p(rems(0.5f))
                      .child(div().flex_none().flex().flex_col().child(std::move(find)))
                      // A column, so that the field stretches across the width it is given.
                      .child(div().flex_1().flex_basis(rems(kSearchLeastRems)).min_w(rems(kSearchLeastRems)).flex_col().child(
                          ulvo_components::forms::search::SearchInput("tree-search", state.search_input).size(0)));
  // The controls take the height they need and the list area the rest. The zero least height lets
  // that area become smaller than its rows, as in CSS flexbox; without it a long list could push
  // the column past the sidebar.
  return ulvo_gui::AnyElement(div()
                                  .flex()
                                  .flex_col()
                                  .size_full()
                                  .child(std::move(controls))
                                  .child(div().flex_1().flex().flex_col().min_h(px(0)).child(list_area(*repo, weak, app))));
}

}  // namespace ulvo_tree::tree
