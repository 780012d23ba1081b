#include "apps/ulvo-tree/src/places/repository_tab.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

#include "apps/ulvo-tree/src/dialogs/ask_forms.h"
#include "apps/ulvo-tree/src/dialogs/ref_commands.h"
#include "apps/ulvo-tree/src/git/network.h"
#include "apps/ulvo-tree/src/panes/pane_parts.h"
#include "apps/ulvo-tree/src/workspace/changes/recovering.h"
#include "apps/ulvo-tree/src/workspace/history/commit_state.h"
#include "apps/ulvo-tree/src/workspace/history/hist_state.h"
#include "apps/ulvo-tree/src/workspace/network/network_push.h"
#include "apps/ulvo-tree/src/workspace/network/network_runs.h"
#include "apps/ulvo-tree/src/workspace/places/places_records.h"
#include "apps/ulvo-tree/src/workspace/places/places_state.h"
#include "apps/ulvo-tree/src/workspace/tools.h"
#include "components/src/lists/item.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/uniform_list.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::tree {

namespace fs = std::filesystem;
namespace gittags = ulvo_components::git::tags;
namespace item = ulvo_components::lists::item;
using ulvo_components::lists::row_line::Cut;
using ulvo_components::git::diff::SharedText;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::rems;
using ulvo_gui::Window;
using ulvo_ui::i18n::tr;

namespace {

template <class T, class Row, class Make>
ReadResult<std::vector<Row>> rows_of(const ReadResult<std::vector<T>>& section, Make make) {
  if (const auto* error = std::get_if<std::string>(&section)) return *error;
  std::vector<Row> rows;
  for (const auto& record : std::get<std::vector<T>>(section)) rows.push_back(make(record));
  return rows;
}

// A place of the stored read, or nothing (not read, failed, or past the end).
template <class T>
const T* place_at(const Ruvo& tree, ReadResult<std::vector<T>> places::Places::*section, std::size_t index) {
  const OpenRepo* repo = tree.current ? find_repo(tree, *tree.current) : nullptr;
  if (!repo || !repo->places_state->places) return nullptr;
  const auto* list = std::get_if<std::vector<T>>(&((*repo->places_state->places).*section));
  return list && index < list->size() ? &(*list)[index] : nullptr;
}

template <class T>
std::size_t count_of(const ReadResult<std::vector<T>>& section) {
  const auto* list = std::get_if<std::vector<T>>(&section);
  return list ? list->size() : 0;
}

std::string one_decimal(double value, const char* unit) {
  char text[48];
  std::snprintf(text, sizeof text, "%.1f %s", value, unit);
  return text;
}

// The place row `index` of a section stands for in the stored read; none for rows not picked.
using PlaceOf = std::function<std::optional<PlaceSelection>(const Ruvo&, std::size_t)>;

// The place row `index` of a section stands for in the workspace's stored read, read when the
// row is drawn; none for rows not picked.
std::optional<PlaceSelection> place_in(const ulvo_gui::WeakEntity<Ruvo>& weak, const PlaceOf& place_of, std::size_t index,
                                       App& app) {
  auto tree = weak.upgrade();
  if (!tree || !place_of) return std::nullopt;
  return place_of(tree.read(app), index);
}

AnyElement place_row(const char* id_name, std::size_t i, const PlaceRow& row, const std::optional<PlaceSelection>& stored,
                     std::optional<PlaceSelection> place, const ulvo_gui::WeakEntity<Ruvo>& weak) {
  auto item = item::list_item_detail(item::list_item_new(id_name, static_cast<std::int64_t>(i), row.label).label_cut(row.cut),
                                     row.detail);
  if (!place) return AnyElement(std::move(item));
  if (stored && same_place(*stored, *place)) item = std::move(item).selected();
  return AnyElement(item::list_item_on_click(std::move(item), [weak, place = std::move(*place)](const ulvo_gui::ClickEvent&, Window&, App& app) {
    with_tree(weak, app, [&](Ruvo& state, TreeContext& cx) { select_place(state, place, cx); });
  }));
}

// A one-row run drawn by `draw`.
void add_one(ulvo_gui::RowRuns& runs, std::function<AnyElement(App&)> draw) {
  runs.add(1, [draw = std::move(draw)](std::size_t, Window&, App& app) { return draw(app); });
}

// A heading sits at the bottom of its row, which is as tall as the tallest row, next to the
// section it heads.
void add_heading(ulvo_gui::RowRuns& runs, std::function<AnyElement(App&)> heading) {
  add_one(runs, [heading = std::move(heading)](App& app) {
    return AnyElement(div().size_full().flex().flex_col().justify_end().child(heading(app)));
  });
}

// A section's runs: its heading, then its failure line or its rows, each row a list item.
void add_section(ulvo_gui::RowRuns& runs, std::function<AnyElement(App&)> heading,
                 const std::shared_ptr<const PlaceRows>& rows, ReadResult<std::vector<PlaceRow>> PlaceRows::*section,
                 const char* id_name, const std::optional<PlaceSelection>& stored, PlaceOf place_of,
                 const ulvo_gui::WeakEntity<Ruvo>& weak) {
  add_heading(runs, std::move(heading));
  const ReadResult<std::vector<PlaceRow>>& shown = (*rows).*section;
  if (const auto* error = std::get_if<std::string>(&shown)) {
    add_one(runs, [error = *error](App& app) { return places_error_line(error, app); });
    return;
  }
  runs.add(std::get<std::vector<PlaceRow>>(shown).size(),
           [rows, section, id_name, stored, place_of = std::move(place_of), weak](std::size_t i, Window&, App& app) {
             const auto& list = std::get<std::vector<PlaceRow>>((*rows).*section);
             return place_row(id_name, i, list[i], stored, place_in(weak, place_of, i, app), weak);
           });
}

bool empty_list(const ReadResult<std::vector<PlaceRow>>& rows) {
  const auto* list = std::get_if<std::vector<PlaceRow>>(&rows);
  return list && list->empty();
}

AnyElement action_button(const ulvo_gui::WeakEntity<Ruvo>& weak, const char* id, const char* key, RuvoClick action, App& app) {
  return AnyElement(side_action_button(weak, id, tr(app, key), std::move(action)));
}

// A row of buttons that wraps where the sidebar is too narrow for it: every label shows whole.
AnyElement button_row(std::vector<AnyElement> buttons) {
  auto row = div().flex().flex_row().flex_wrap().items_center().gap(rems(0.25f));
  for (auto& button : buttons) row = std::move(row).child(std::move(button));
  return AnyElement(std::move(row));
}

std::optional<PlaceSelection> stash_place(const Ruvo& tree, std::size_t n) {
  const auto* stash = place_at(tree, &places::Places::stashes, n);
  if (!stash) return std::nullopt;
  return StashPlace{stash->oid};
}

}  // namespace

std::string lfs_size_text(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  if (bytes < 1024 * 1024) return one_decimal(static_cast<double>(bytes) / 1024.0, "KB");
  return one_decimal(static_cast<double>(bytes) / (1024.0 * 1024.0), "MB");
}

PlaceRow remote_row(const network::Remote& remote) {
  // The configured URLs may carry credentials: only their display form is shown.
  std::string urls;
  for (const auto& url : remote.urls) {
    if (!urls.empty()) urls += ", ";
    urls += network::url_for_display(url);
  }
  return {remote.name, std::move(urls)};
}

PlaceRow worktree_row(const places::Worktree& worktree, App& app) {
  std::string label = worktree.path.filename().string();
  if (label.empty()) label = worktree.path.string();
  std::string detail;
  if (worktree.prunable) {
    detail = tr(app, "tree.worktree.prunable");
  } else if (worktree.branch) {
    detail = *worktree.branch;
  } else if (worktree.head) {
    detail = tr(app, "tree.branch.detached", {{"oid", worktree.head->substr(0, 7)}});
  } else {
    detail = tr(app, "tree.worktree.bare");
  }
  return {ulvo_base::readable(label), std::move(detail)};
}

PlaceRow submodule_row(const places::Submodule& submodule, App& app) {
  const char* key = "tree.submodule.unread";
  if (submodule.conflicted) {
    key = "tree.submodule.conflicted";
  } else if (std::holds_alternative<places::NotCheckedOut>(submodule.state)) {
    key = "tree.submodule.missing";
  } else if (const auto* held = std::get_if<places::CheckedOut>(&submodule.state)) {
    key = held->head == submodule.recorded_oid ? "tree.submodule.matches" : "tree.submodule.differs";
  }
  return {submodule.path, tr(app, key), Cut::Path};
}

PlaceRow lfs_row(const places::LfsFile& file, App& app) {
  const char* state = file.checkout ? "tree.lfs.here" : file.downloaded ? "tree.lfs.stored" : "tree.lfs.pointer";
  return {file.name, tr(app, state) + " \u00b7 " + lfs_size_text(file.size), Cut::Path};
}

PlaceRow reflog_row(const recover::ReflogEntry& entry) {
  return {entry.subject, entry.selector + " \u00b7 " + format_commit_date(entry.time).str(), Cut::End};
}

PlaceRows make_place_rows(const places::Places& read, App& app) {
  PlaceRows rows;
  rows.stashes = rows_of<recover::StashEntry, gittags::StashItem>(read.stashes, [](const recover::StashEntry& stash) {
    return gittags::StashItem{SharedText(stash.message), SharedText(stash.branch), format_commit_date(stash.time)};
  });
  rows.remotes = rows_of<network::Remote, PlaceRow>(read.remotes, remote_row);
  rows.worktrees = rows_of<places::Worktree, PlaceRow>(read.worktrees, [&](const places::Worktree& w) { return worktree_row(w, app); });
  rows.submodules =
      rows_of<places::Submodule, PlaceRow>(read.submodules, [&](const places::Submodule& s) { return submodule_row(s, app); });
  rows.lfs_files = rows_of<places::LfsFile, PlaceRow>(read.lfs_files, [&](const places::LfsFile& f) { return lfs_row(f, app); });
  rows.reflog = rows_of<recover::ReflogEntry, PlaceRow>(read.reflog, reflog_row);
  if (const auto* worktrees = std::get_if<std::vector<places::Worktree>>(&read.worktrees)) {
    rows.prunable = std::any_of(worktrees->begin(), worktrees->end(), [](const places::Worktree& w) { return w.prunable.has_value(); });
  }
  return rows;
}

AnyElement places_heading(const std::string& title, std::vector<AnyElement> buttons, App& app) {
  const auto& palette = app.global<ulvo_components::theme::Theme>().palette;
  auto row = div()
                 .flex()
                 .flex_row()
                 .items_center()
                 .gap(rems(0.25f))
                 .child(div().id(ulvo_gui::ElementId("tree-heading-" + title)).text_color(palette.fg_muted).child(title));
  for (auto& button : buttons) row = std::move(row).child(std::move(button));
  return AnyElement(std::move(row));
}

AnyElement places_error_line(const std::string& error, App& app) {
  const auto& palette = app.global<ulvo_components::theme::Theme>().palette;
  std::string text = ulvo_base::readable(error);
  return AnyElement(ulvo_gui::accessible(div().text_color(palette.danger).child(text), ulvo_gui::AccessibleRole::Label)
                        .name(text));
}

std::shared_ptr<const PlaceRows> place_rows_of(const OpenRepo& repo, App& app) {
  auto& rows = repo.places_state->place_rows;
  if (!rows) rows = std::make_shared<const PlaceRows>(make_place_rows(*repo.places_state->places, app));
  return rows;
}

AnyElement render_repository_tab(const ulvo_gui::Entity<Ruvo>& tree, Window&, App& app) {
  const Ruvo& state = tree.read(app);
  const OpenRepo* repo = state.current ? find_repo(state, *state.current) : nullptr;
  if (!repo || !repo->places_state->places) return AnyElement(div());
  const std::shared_ptr<const PlaceRows> rows = place_rows_of(*repo, app);
  const std::optional<PlaceSelection>& stored = repo->places_state->place_selection;
  const auto weak = tree.downgrade();
  // Every heading, button row, failure line and row is one row of a uniform list: a reflog of
  // thousands of entries builds only the rows in view.
  // The buttons stand above the list: a row of them that wraps is taller than the list's rows.
  std::vector<AnyElement> network;
  network.push_back(action_button(weak, "tree-fetch", "tree.net.fetch", [](Ruvo& t, Window&, TreeContext& cx) { network::start_fetch_all(t, cx); }, app));
  network.push_back(action_button(weak, "tree-pull", "tree.net.pull", [](Ruvo& t, Window&, TreeContext& cx) { network::start_pull(t, cx); }, app));
  network.push_back(action_button(weak, "tree-push", "tree.net.push", [](Ruvo& t, Window&, TreeContext& cx) { network::start_push(t, cx); }, app));
  network.push_back(action_button(weak, "tree-force", "tree.force.open", [](Ruvo& t, Window&, TreeContext& cx) { network::check_force_push(t, cx); }, app));
  std::vector<AnyElement> folder;
  folder.push_back(action_button(weak, "tree-reveal", "tree.tool.reveal_folder", [](Ruvo& t, Window&, TreeContext& cx) { reveal_repo_folder(t, cx); }, app));
  folder.push_back(action_button(weak, "tree-clean", "tree.clean.open", [](Ruvo& t, Window&, TreeContext& cx) { recovering::open_clean(t, cx); }, app));
  auto buttons = div().flex().flex_col().flex_none().gap(rems(0.25f)).pb(rems(0.25f))
                     .child(button_row(std::move(network)))
                     .child(button_row(std::move(folder)));
  ulvo_gui::RowRuns runs;

  // Stashes.
  add_heading(runs, [weak](App& owner) {
    std::vector<AnyElement> buttons;
    buttons.push_back(action_button(weak, "tree-stash-new", "tree.stash.open",
                                    [](Ruvo& t, Window& window, TreeContext& cx) { open_stash_form(t, window, cx); }, owner));
    return places_heading(tr(owner, "tree.places.stashes"), std::move(buttons), owner);
  });
  if (const auto* error = std::get_if<std::string>(&rows->stashes)) {
    add_one(runs, [error = *error](App& owner) { return places_error_line(error, owner); });
  } else {
    std::optional<std::size_t> picked;
    for (std::size_t n = 0, count = count_of(repo->places_state->places->stashes); n < count && !picked; ++n) {
      const auto place = stash_place(state, n);
      if (stored && place && same_place(*stored, *place)) picked = n;
    }
    auto on_select = std::make_shared<const std::function<void(std::size_t, Window&, App&)>>(
        [weak](std::size_t n, Window&, App& owner) {
          with_tree(weak, owner, [&](Ruvo& t, TreeContext& cx) {
            if (auto place = stash_place(t, n)) select_place(t, std::move(*place), cx);
          });
        });
    auto on_action = std::make_shared<const std::function<void(std::size_t, gittags::StashAction, Window&, App&)>>(
        [weak](std::size_t n, gittags::StashAction action, Window&, App& owner) {
          with_tree(weak, owner, [&](Ruvo& t, TreeContext& cx) { moves::stash_action(t, n, static_cast<moves::StashVerb>(action), cx); });
        });
    runs.add(std::get<std::vector<gittags::StashItem>>(rows->stashes).size(),
             [rows, picked, on_select, on_action](std::size_t n, Window&, App& owner) {
               const auto& stashes = std::get<std::vector<gittags::StashItem>>(rows->stashes);
               return AnyElement(ulvo_components::git::refs::ref_list_column(owner).child(
                   gittags::stash_row("tree-stashes", n, stashes[n], picked == n, on_select, on_action, owner)));
             });
  }

  // Remotes.
  PlaceOf remote = [](const Ruvo& t, std::size_t i) -> std::optional<PlaceSelection> {
    const auto* found = place_at(t, &places::Places::remotes, i);
    if (!found) return std::nullopt;
    return RemotePlace{found->name};
  };
  add_section(runs, [weak](App& owner) {
    std::vector<AnyElement> buttons;
    buttons.push_back(action_button(weak, "tree-remote-new", "tree.remote.open", [](Ruvo& t, Window& window, TreeContext& cx) {
      open_remote_form(t, std::nullopt, window, cx);
    }, owner));
    return places_heading(tr(owner, "tree.places.remotes"), std::move(buttons), owner);
  }, rows, &PlaceRows::remotes, "tree-remote", stored, remote, weak);

  // Worktrees.
  PlaceOf worktree = [](const Ruvo& t, std::size_t i) -> std::optional<PlaceSelection> {
    const auto* found = place_at(t, &places::Places::worktrees, i);
    if (!found) return std::nullopt;
    return WorktreePlace{found->path};
  };
  add_section(runs, [weak, prunable = rows->prunable](App& owner) {
    std::vector<AnyElement> buttons;
    buttons.push_back(action_button(weak, "tree-worktree-new", "tree.worktree.open",
                                    [](Ruvo& t, Window& window, TreeContext& cx) { places::pick_worktree_folder(t, window, cx); }, owner));
    if (prunable) {
      buttons.push_back(action_button(weak, "tree-worktree-prune", "tree.worktree.prune",
                                      [](Ruvo& t, Window&, TreeContext& cx) { moves::prune_worktrees(t, cx); }, owner));
    }
    return places_heading(tr(owner, "tree.places.worktrees"), std::move(buttons), owner);
  }, rows, &PlaceRows::worktrees, "tree-worktree", stored, worktree, weak);

  // Submodules and LFS files: absent when read and empty.
  auto plain_heading = [](const char* key) {
    return [key](App& owner) { return places_heading(tr(owner, key), {}, owner); };
  };
  if (!empty_list(rows->submodules)) {
    PlaceOf submodule = [](const Ruvo& t, std::size_t i) -> std::optional<PlaceSelection> {
      const auto* found = place_at(t, &places::Places::submodules, i);
      if (!found) return std::nullopt;
      return SubmodulePlace{found->path};
    };
    add_section(runs, plain_heading("tree.places.submodules"), rows, &PlaceRows::submodules, "tree-submodule", stored,
                submodule, weak);
  }
  if (!empty_list(rows->lfs_files)) {
    add_section(runs, plain_heading("tree.places.lfs"), rows, &PlaceRows::lfs_files, "tree-lfs", stored, {}, weak);
  }

  // Reflog.
  PlaceOf reflog = [](const Ruvo& t, std::size_t i) -> std::optional<PlaceSelection> {
    const auto* found = place_at(t, &places::Places::reflog, i);
    if (!found) return std::nullopt;
    return *found;
  };
  add_section(runs, plain_heading("tree.places.reflog"), rows, &PlaceRows::reflog, "tree-reflog", stored, reflog, weak);
  return AnyElement(div().flex().flex_col().size_full().p(rems(0.5f)).child(std::move(buttons)).child(
      std::move(runs).list("tree-places-scroll").flex_1().min_h(ulvo_gui::px(0))));
}

}  // namespace ulvo_tree::tree
