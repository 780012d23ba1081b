/*
 * Draws the pane that shows one commit, one stash or one reflog entry: a header, the files it
 * touched and the diff of the picked file. render_commit_pane works from a CommitView, picks the
 * header by kind and puts touched_files and picked_file under it. Clicks go back to the workspace,
 * which loads other details or another file into that view. The file list does not keep the files
 * of the frame that made it but looks them up again through shown_files whenever it builds rows.
 */
#include "apps/ulvo-tree/src/history/commit_pane.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "apps/ulvo-tree/src/changes/pane.h"
#include "apps/ulvo-tree/src/dialogs/ask_forms.h"
#include "apps/ulvo-tree/src/dialogs/ref_commands.h"
#include "apps/ulvo-tree/src/panes/pane_parts.h"
#include "apps/ulvo-tree/src/workspace/changes/recovering.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/history/commit_state.h"
#include "apps/ulvo-tree/src/workspace/history/hist_state.h"
#include "apps/ulvo-tree/src/workspace/history/history_records.h"
#include "apps/ulvo-tree/src/workspace/places/places_records.h"
#include "components/src/buttons/button.h"
#include "components/src/data_display/records.h"
#include "components/src/feedback/states.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/uniform_list.h"
#include "libs/ulvo-gui/window.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::tree {

namespace button = ulvo_components::buttons::button;
namespace item = ulvo_components::lists::item;
namespace row_line = ulvo_components::lists::row_line;
namespace records = ulvo_components::data_display::records;
namespace states = ulvo_components::feedback::states;
using ulvo_components::primitives::icon::IconName;
using ulvo_gui::AnyElement;
using ulvo_gui::div;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_ui::i18n::tr;

namespace {

// The letters are those git prints for the signature status `%G?`. Other letters, among them git's
// "N" for an unsigned commit, fall to the last case.
std::string_view signature_key(char status) {
  switch (status) {
    case 'G': return "tree.sig.good";
    case 'B': return "tree.sig.bad";
    case 'U': return "tree.sig.untrusted";
    case 'X': return "tree.sig.expired";
    case 'Y': return "tree.sig.expired_key";
    case 'R': return "tree.sig.revoked";
    case 'E': return "tree.sig.unchecked";
    default: return "tree.sig.none";
  }
}

// The first 7 characters of an id, or the whole of a shorter one.
std::string short_id(std::string_view oid) { return std::string(oid.substr(0, 7)); }

// A merge gets one link per parent and a root commit an empty row. The element id carries the full
// parent id, so two parents that share their first seven characters still have separate buttons,
// and the click loads by the full id as well.
AnyElement parent_links(const std::vector<std::string>& parents, TreeContext& cx) {
  auto row = div().flex().flex_row().flex_wrap().gap(rems(0.5f));
  for (const auto& parent : parents) {
    auto link = button::Button(ulvo_gui::ElementId(fmt::format("tree-parent-{}", parent)), short_id(parent))
                    .variant(button::ButtonVariant::Link)
                    .size(button::ButtonSize::Small);
    row = std::move(row).child(run_on_click(std::move(link), cx.weak_entity(),
                                            [parent](Ruvo& tree, ulvo_gui::Window&, TreeContext& tcx) {
                                              load_commit_details(tree, DetailsKind::Commit, parent, tcx);
                                            }));
  }
  return AnyElement(std::move(row));
}

// The header of a commit: its subject, its rows and its body.
AnyElement commit_header(const look::CommitDetails& details, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  auto rows = records::description_list_row_text(
      records::DescriptionList(), tr(app, "tree.commit.author"),
      changes::person_line(details.author_name, details.author_email, details.author_time));
  // The committer has a row when the name or the email differs from the author's. The times are
  // not compared, so a commit its own author amended later shows the author row alone.
  if (details.committer_name != details.author_name || details.committer_email != details.author_email) {
    rows = records::description_list_row_text(
        std::move(rows), tr(app, "tree.commit.committer"),
        changes::person_line(details.committer_name, details.committer_email, details.commit_time));
  }
  rows = records::description_list_row_text(std::move(rows), tr(app, "tree.commit.id"), details.oid);
  rows = records::description_list_row_element(std::move(rows), tr(app, "tree.commit.parents"),
                                               parent_links(details.parents, cx));
  rows = records::description_list_row_text(std::move(rows), tr(app, "tree.commit.signature"),
                                            signature_text(details.signature, details.signer, app));
  if (!details.decorations.empty()) {
    rows = records::description_list_row_text(std::move(rows), tr(app, "tree.commit.refs"), details.decorations);
  }
  const auto& palette = app.global<ulvo_components::theme::Theme>().palette;
  auto column = div()
                    .flex()
                    .flex_col()
                    .gap(rems(0.75f))
                    .child(div().id("tree-commit-subject").font_weight(600).text_color(palette.fg).child(
                        message_subject(details.message)))
                    .child(div().id("tree-commit-head").child(std::move(rows)));
  // The body's element is left out when empty, since an empty child would still take up the
  // column's gap.
  if (std::string body = message_body(details.message); !body.empty()) {
    column = std::move(column).child(div().id("tree-commit-body").text_color(palette.fg).child(std::move(body)));
  }
  return AnyElement(std::move(column));
}

// The actions of a commit, under its header.
AnyElement commit_actions(const look::CommitDetails& details, TreeContext& cx) {
  // The id and the parent count are copied because the click handlers outlive this draw, while
  // `details` belongs to a view that may be replaced in between.
  const std::string oid = details.oid;
  // Goes along with a pick or a revert because git handles a merge, which has two or more parents,
  // only when told which parent is the mainline.
  const std::size_t parent_count = details.parents.size();
  std::vector<std::pair<std::string, RuvoClick>> actions;
  actions.emplace_back("tree.commit.pick_it", [oid, parent_count](Ruvo& tree, ulvo_gui::Window&, TreeContext& tcx) {
    moves::cherry_pick_commit(tree, oid, parent_count, tcx);
  });
  actions.emplace_back("tree.commit.revert_it", [oid, parent_count](Ruvo& tree, ulvo_gui::Window&, TreeContext& tcx) {
    moves::revert_commit(tree, oid, parent_count, tcx);
  });
  actions.emplace_back("tree.ref.branch_here", [oid](Ruvo& tree, ulvo_gui::Window& window, TreeContext& tcx) {
    open_branch_form(tree, oid, window, tcx);
  });
  actions.emplace_back("tree.ref.tag_here", [oid](Ruvo& tree, ulvo_gui::Window& window, TreeContext& tcx) {
    open_tag_form(tree, oid, window, tcx);
  });
  return changes::pane_buttons(std::move(actions), cx);
}

// The index of the stash with this id in the repository's stash list, when it was read.
std::optional<std::size_t> stash_index(const OpenRepo& repo, std::string_view oid) {
  // Two things can be absent: the places as a whole, and a stash list that was read successfully.
  // Both give no index, the same as an id that is not listed.
  if (!repo.places_state->places) return std::nullopt;
  const auto* stashes = std::get_if<std::vector<recover::StashEntry>>(&repo.places_state->places->stashes);
  if (!stashes) return std::nullopt;
  for (std::size_t i = 0; i < stashes->size(); ++i)
    if ((*stashes)[i].oid == oid) return i;
  return std::nullopt;
}

// Shows when the stash was made and its id, with the author time as the date. `repo` may be null,
// which leaves the header without buttons.
AnyElement stash_header(const OpenRepo* repo, const look::CommitDetails& details, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  auto rows = records::description_list_row_text(records::DescriptionList(), tr(app, "tree.stash.when"),
                                                 std::string(format_commit_date(details.author_time).view()));
  rows = records::description_list_row_text(std::move(rows), tr(app, "tree.commit.id"), details.oid);
  std::vector<PaneButton> buttons;
  // The view knows the stash by its commit id, while the stash actions take its position in the
  // list. The buttons are therefore offered just when the id is found there, as for a stash that
  // has not been dropped.
  if (const auto index = repo ? stash_index(*repo, details.oid) : std::nullopt) {
    const std::size_t at = *index;
    // Makes one click handler per verb; position and verb are held by value because the handlers
    // run after this function has returned.
    auto verb = [at](moves::StashVerb chosen) {
      return [at, chosen](Ruvo& tree, ulvo_gui::Window&, TreeContext& tcx) { moves::stash_action(tree, at, chosen, tcx); };
    };
    buttons = {{"tree.stash.apply", false, verb(moves::StashVerb::Apply)},
               {"tree.stash.pop", false, verb(moves::StashVerb::Pop)},
               {"tree.stash.drop", true, verb(moves::StashVerb::Drop)}};
  }
  return pane_title(message_subject(details.message), std::move(rows), pane_stack(std::move(buttons), cx), cx);
}


// The title is the reflog entry's own subject, which says what moved the ref, when the picked
// entry is still listed. Otherwise it is the commit's subject, and the rows for where and when are
// left out; the id and the buttons come from the details and are shown in both cases.
AnyElement reflog_header(const OpenRepo* repo, const look::CommitDetails& details, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  records::DescriptionList rows;
  std::string title = message_subject(details.message);
  if (const recover::ReflogEntry* entry = repo ? listed_reflog_entry(*repo) : nullptr) {
    title = entry->subject;
    rows = records::description_list_row_text(std::move(rows), tr(app, "tree.reflog.where"), entry->selector);
    rows = records::description_list_row_text(std::move(rows), tr(app, "tree.reflog.when"),
                                              std::string(format_commit_date(entry->time).view()));
  }
  rows = records::description_list_row_text(std::move(rows), tr(app, "tree.commit.id"), details.oid);
  const std::string oid = details.oid;
  std::vector<PaneButton> buttons{
      {"tree.ref.branch_here", false,
       [oid](Ruvo& tree, ulvo_gui::Window& window, TreeContext& tcx) { open_branch_form(tree, oid, window, tcx); }},
      {"tree.move.open", true,
       [oid](Ruvo& tree, ulvo_gui::Window&, TreeContext& tcx) { recovering::preview_move_branch(tree, oid, tcx); }}};
  return pane_title(std::move(title), std::move(rows), pane_stack(std::move(buttons), cx), cx);
}

// Shows a hint when no file is picked or the index lies past the end of the files. A picked file
// whose diff is not loaded goes to render_diff_body without a view, so its buttons and path are
// there already.
AnyElement picked_file(const Ruvo& tree, const CommitView& view, const look::CommitDetails& details, TreeContext& cx) {
  if (std::holds_alternative<NoFile>(view.file_diff) || view.file_index >= details.files.size()) {
    return AnyElement(states::EmptyState("tree-file-none", IconName::FileText, tr(cx.app(), "tree.commit.pick_file")).compact());
  }
  const std::string& path = details.files[view.file_index].path;
  std::optional<ChangeView> shown;
  if (const auto* loaded = std::get_if<ChangeView>(&view.file_diff)) shown = *loaded;
  // The file's index is part of the diff's element id, so the diffs of two files in one commit are
  // different elements to the window.
  return AnyElement(
      div()
          .flex()
          .flex_col()
          .size_full()
          .child(div().flex().flex_row().justify_end().p(rems(0.25f)).child(
              file_view_buttons(cx.weak_entity(), path, cx.app())))
          .child(div().flex_1().min_h(px(0)).child(pane::render_diff_body(
              tree.diff_layout, ulvo_gui::ElementId("tree-commit-diff", static_cast<std::int64_t>(view.file_index)), path,
              shown, cx.app()))));
}

}  // namespace

// The selection holds its own copy of an entry, so it is compared by content and is found again
// after the list has been read anew. The pointer returned leads into the repository's list and
// must not be kept beyond the current draw; null means nothing from the reflog is picked, or the
// entry is no longer listed.
const recover::ReflogEntry* listed_reflog_entry(const OpenRepo& repo) {
  const auto* picked = repo.places_state->place_selection ? std::get_if<recover::ReflogEntry>(&*repo.places_state->place_selection) : nullptr;
  if (!picked || !repo.places_state->places) return nullptr;
  const auto* reflog = std::get_if<std::vector<recover::ReflogEntry>>(&repo.places_state->places->reflog);
  if (!reflog) return nullptr;
  for (const auto& entry : *reflog)
    if (recover::places_entry_eq(entry, *picked)) return &entry;
  return nullptr;
}

// Takes the text up to the first line feed, or the whole message if there is none. For
// "Fix\r\nWhy" the line feed is at 4, which leaves "Fix\r", and dropping the carriage return gives
// "Fix". Control characters are escaped so that they show as text.
std::string message_subject(std::string_view message) {
  std::string_view line = message.substr(0, message.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  return ulvo_base::controls_escaped(line);
}

// For "Fix\n\nWhy\n" the first line feed is at 3, the rest is "\nWhy\n" and trimming gives "Why".
// A message of a single line gives an empty body, with or without a line feed at its end.
std::string message_body(std::string_view message) {
  const auto end = message.find('\n');
  if (end == std::string_view::npos) return {};
  return ulvo_base::invisibles_escaped(ulvo_base::trim_unicode_whitespace(message.substr(end + 1)));
}

// The signer follows the status after a comma; without one the status stands alone.
std::string signature_text(char status, std::string_view signer, const ulvo_gui::App& app) {
  std::string text = tr(app, signature_key(status));
  if (!signer.empty()) text = fmt::format("{}, {}", text, signer);
  return text;
}

// Builds rows for the half-open range `range`, so a long list costs no more than the part asked
// for. Rows carry their index in the whole list, not in the range, which is what `picked` and
// load_commit_file count by.
std::vector<item::ListItem> touched_file_rows(const std::vector<look::ChangedFile>& files, ulvo_gui::RowRange range,
                                              std::optional<std::size_t> picked, DetailsKind kind,
                                              const ulvo_gui::WeakEntity<Ruvo>& tree) {
  std::vector<item::ListItem> rows;
  // The range was worked out for an earlier count and may reach past the end if other details have
  // been loaded since, so it is cut to the files there are now.
  range.last = std::min(range.last, files.size());
  if (range.first >= range.last) return rows;
  rows.reserve(range.size());
  for (std::size_t i = range.first; i < range.last; ++i) {
    const auto& file = files[i];
    // A rename reads "old → new".
    std::string label = file.old_path ? fmt::format("{} → {}", *file.old_path, file.path) : file.path;
    // A modified file with counts reads "M · +3 −1"; one without, such as a binary file, shows the
    // status letter alone.
    std::string change = file.counts ? fmt::format("{} · +{} −{}", file.status, file.counts->first, file.counts->second)
                                     : std::string(1, file.status);
    auto row = item::list_item_detail(
        item::list_item_new("tree-touched", static_cast<std::int64_t>(i), std::move(label)).label_cut(row_line::Cut::Path),
        std::move(change));
    // An unset `picked` equals no index, so then no row is marked. The handler keeps the index and
    // the weak handle, not the file, whose vector may be gone by the time of the click.
    row = item::list_item_on_click(std::move(row).selected(picked == i),
                                   [tree, kind, i](const ulvo_gui::ClickEvent&, ulvo_gui::Window&, ulvo_gui::App& app) {
                                     with_tree(tree, app, [&](Ruvo& state, TreeContext& cx) {
                                       load_commit_file(state, kind, i, cx);
                                     });
                                   });
    rows.push_back(std::move(row));
  }
  return rows;
}

namespace {

// The touched files of the shown details of `kind` as the workspace holds them now, or none.
const std::vector<look::ChangedFile>* shown_files(const Ruvo& tree, DetailsKind kind) {
  const OpenRepo* repo = tree.current ? find_repo(tree, *tree.current) : nullptr;
  if (!repo) return nullptr;
  // Commits have their view in the history state, while stashes and reflog entries share the one
  // in the places state. The pointer returned leads into that view and is good until its details
  // are replaced.
  const CommitView& view = kind == DetailsKind::Commit ? repo->history->commit_view : repo->places_state->place_view;
  const auto* details = view.details ? std::get_if<look::CommitDetails>(&*view.details) : nullptr;
  return details ? &details->files : nullptr;
}

// The touched files as a list of their own that builds only the rows in view: a commit of many
// thousand files costs a frame what a screenful does. As high as its rows, down to three of them
// where the pane is short; beside a picked file's diff it takes the smaller share of the room.
AnyElement touched_files(std::size_t count, std::optional<std::size_t> picked, DetailsKind kind, ulvo_gui::Window& window,
                         TreeContext& cx) {
  // The window keeps this handle under its key from frame to frame, which preserves the scroll
  // position and the measured row height; a handle made anew in each draw would lose both.
  const auto handle = window.use_keyed_state<ulvo_gui::UniformListScrollHandle>(
                                ulvo_gui::ElementId("tree-touched", "scroll"), ulvo_gui::UniformListScrollHandle{})
                          .read(cx.app());
  // Before a row has been measured its height is taken as 2.5 rems, which is 40 px at a rem of 16
  // px. Twenty files then give the list a height between 120 and 800 px, and a single file exactly
  // 40 px.
  const float row = handle.row_height() > 0 ? handle.row_height() : 2.5f * window.rem_size();
  // Captures no files, since the list may call this after the details were replaced. If the
  // workspace or the details are gone it returns no rows.
  auto build = [weak = cx.weak_entity(), picked, kind](ulvo_gui::RowRange range, ulvo_gui::Window&, ulvo_gui::App& app) {
    std::vector<AnyElement> built;
    auto alive = weak.upgrade();
    const auto* files = alive ? shown_files(alive.read(app), kind) : nullptr;
    if (!files) return built;
    for (auto& one : touched_file_rows(*files, range, picked, kind, weak)) built.emplace_back(std::move(one));
    return built;
  };
  return AnyElement(ulvo_gui::uniform_list("tree-touched", count, std::move(build))
                        .track_scroll(handle)
                        .w_full()
                        .flex_1()
                        .flex_grow(picked ? 2.0f : 3.0f)
                        .max_h(px(row * static_cast<float>(count)))
                        .min_h(px(row * static_cast<float>(std::min<std::size_t>(count, 3))))
                        .padding_x(rems(0.75f)));
}

}  // namespace

// The view passes through four states, tested in this order: no id gives a hint to pick something,
// an id without details a blank pane, a text in place of details the error, and details the full
// pane. The later steps rely on the details having been found here.
AnyElement render_commit_pane(Ruvo& tree, const CommitView& view, DetailsKind kind, ulvo_gui::Window& window,
                              TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  if (!view.oid) return AnyElement(states::EmptyState("tree-commit-none", IconName::GitCommitHorizontal, tr(app, "tree.commit.pick")));
  if (!view.details) return AnyElement(div());
  if (const auto* failure = std::get_if<std::string>(&*view.details)) {
    return AnyElement(
        states::ErrorView("tree-commit-error", IconName::TriangleAlert, tr(app, "tree.commit.unread")).detail(*failure));
  }
  const auto& details = std::get<look::CommitDetails>(*view.details);
  // The repository may be null even though there are details to show; the stash and reflog headers
  // allow for that.
  const OpenRepo* repo = tree.current ? find_repo(static_cast<const Ruvo&>(tree), *tree.current) : nullptr;
  AnyElement header;
  // A commit's actions stand under its header.
  AnyElement actions = div();
  switch (kind) {
    case DetailsKind::Commit:
      header = commit_header(details, cx);
      actions = div().flex_none().padding_x(rems(0.75f)).pb(rems(0.75f)).child(commit_actions(details, cx));
      break;
    case DetailsKind::Stash: header = stash_header(repo, details, cx); break;
    case DetailsKind::Reflog: header = reflog_header(repo, details, cx); break;
  }
  // file_index has a meaning only while file_diff is something other than NoFile, so the index is
  // turned into an optional before it is used for marking and sizing.
  const std::optional<std::size_t> picked =
      std::holds_alternative<NoFile>(view.file_diff) ? std::nullopt : std::optional(view.file_index);
  const auto& palette = app.global<ulvo_components::theme::Theme>().palette;
  // The header whole and its buttons under it, the files as a list of their own down to three
  // rows, then the picked file's diff or a one-line hint: a pane too short for all of them
  // scrolls as a whole rather than one part hiding or cutting what another shows.
  auto lower = div().flex().flex_col().mt(rems(0.5f)).border_t(px(1)).border_color(palette.border);
  // With a file picked the lower part grows and keeps at least 10 rems for the diff; with none it
  // is just as high as the hint.
  lower = picked ? std::move(lower).flex_1().flex_grow(3.0f).min_h(rems(10)) : std::move(lower).flex_none();
  return AnyElement(div().id("tree-commit-pane").flex().flex_col().size_full().overflow_y_scroll().child(
      div()
          .flex()
          .flex_col()
          .flex_none()
          .w_full()
          .min_h(ulvo_gui::percent(100))
          .child(div().id("tree-commit-top").flex_none().p(rems(0.75f)).child(std::move(header)))
          .child(std::move(actions))
          .child(touched_files(details.files.size(), picked, kind, window, cx))
          .child(std::move(lower).child(picked_file(tree, view, details, cx)))));
}

// Draws the current repository's commit view, or an empty element when no repository is current.
ulvo_gui::AnyElement render_history_pane(Ruvo& tree, ulvo_gui::Window& window, TreeContext& cx) {
  const OpenRepo* repo = current_repo(tree);
  if (!repo) return AnyElement(div());
  return render_commit_pane(tree, repo->history->commit_view, DetailsKind::Commit, window, cx);
}

}  // namespace ulvo_tree::tree
