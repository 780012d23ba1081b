/*
 * Draws the file view held in `tree.file_view->look`: a header over either a commit list with a
 * diff or a blame. `render_look_pane` chooses the body by the variant in `look.shown`, and both
 * bodies first pass their read through `unread`, which supplies what to draw while there is no
 * result. The elements hold no state of their own: click handlers keep a weak handle, enter the
 * workspace again through `with_tree` and change the shared view state there. History rows go
 * through `select_file_log_row`, which turns a commit id into the index that the state stores.
 */
#include "apps/ulvo-tree/src/file_view/look_pane.h"

#include <memory>
#include <utility>

#include "apps/ulvo-tree/src/changes/pane.h"
#include "apps/ulvo-tree/src/workspace/file_view/look_records.h"
#include "apps/ulvo-tree/src/workspace/file_view/look_state.h"
#include "apps/ulvo-tree/src/workspace/history/commit_state.h"
#include "apps/ulvo-tree/src/workspace/history/hist_state.h"
#include "components/src/feedback/states.h"

#include "components/src/buttons/icon_button.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/text.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::tree {

namespace {

namespace icon_button = ulvo_components::buttons::icon_button;
using ulvo_gui::AnyElement;
using ulvo_gui::div;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_ui::i18n::tr;

AnyElement header(const FileView& look, const ulvo_gui::WeakEntity<Ruvo>& weak, ulvo_gui::App& app) {
  const auto& palette = app.global<ulvo_components::theme::Theme>().palette;
  // The title follows the same variant that picks the body, so the two must be changed together
  // when a kind of view is added.
  const char* key = std::holds_alternative<FileBlame>(look.shown) ? "tree.blame.of" : "tree.file_log.of";
  auto close = icon_button::IconButton("tree-look-close", icon_button::IconName::X)
                   .label(tr(app, "tree.close_look"))
                   .size(ulvo_components::buttons::button::ButtonSize::Small)
                   .variant(ulvo_components::buttons::button::ButtonVariant::Ghost)
                   .on_click([weak](const ulvo_gui::ClickEvent&, ulvo_gui::Window&, ulvo_gui::App& owner) {
                     with_tree(weak, owner, [](Ruvo& tree, TreeContext& cx) { look::close_file_view(tree, cx); });
                   });
  return AnyElement(div()
                        .id("tree-look-header")
                        .flex()
                        .flex_row()
                        .items_center()
                        .padding_y(rems(0.375f))
                        .padding_x(rems(0.5f))
                        .gap(rems(0.5f))
                        .border_b(px(1))
                        .border_color(palette.border)
                        .child(div()
                                   .id("tree-look-title")
                                   .flex_1()
                                   .flex_basis(px(0))
                                   .min_w(px(0))
                                   .text_color(palette.fg)
                                   .child(ulvo_gui::text(tr(app, key, {{"path", look.path}})).truncate()))
                        .child(std::move(close)));
}

namespace states = ulvo_components::feedback::states;

// Gives the element to draw instead of the content, or nullopt once the read holds its value.
// Callers take the value with `std::get` right after a nullopt; doing so earlier would throw while
// the read is still `Reading` or `ReadFailed`.
template <class T>
std::optional<AnyElement> unread(const LookRead<T>& read, ulvo_gui::App& app) {
  // A read under way leaves the body blank. The header is built apart from it, so the view can be
  // closed before the read ends.
  if (std::holds_alternative<Reading>(read)) return AnyElement(div());
  if (const auto* failed = std::get_if<ReadFailed>(&read)) {
    return AnyElement(states::ErrorView("tree-look-error", states::IconName::TriangleAlert, tr(app, "tree.look.unread"))
                          .description(failed->error));
  }
  return std::nullopt;
}

AnyElement history_body(const FileView& look, const FileLog& log, Ruvo& tree, const ulvo_gui::WeakEntity<Ruvo>& weak,
                        ulvo_gui::App& app) {
  if (auto state = unread(log.log, app)) return std::move(*state);
  const auto& entries = std::get<std::vector<hist::FileLogEntry>>(log.log);
  const auto& palette = app.global<ulvo_components::theme::Theme>().palette;
  std::vector<std::string> ids;
  // `ids` keeps the order of `entries`, so a position found in it can serve as `log.selected`. The
  // click handler takes the vector over and does not refer to `log` after this render.
  for (const auto& entry : entries) ids.push_back(entry.entry.oid);
  // An index past a newer list names no entry.
  const hist::FileLogEntry* chosen = log.selected && *log.selected < entries.size() ? &entries[*log.selected] : nullptr;
  // The repository number is part of the list's id, which keeps the lists of two repositories
  // apart as elements.
  auto list = ulvo_components::git::history::FileHistory(ulvo_gui::ElementId("tree-file-log", static_cast<std::int64_t>(look.repo)),
                                                         log.rows)
                  .on_select(std::make_shared<const std::function<void(std::string_view, ulvo_gui::Window&, ulvo_gui::App&)>>(
                      [weak, ids = std::move(ids)](std::string_view id, ulvo_gui::Window&, ulvo_gui::App& owner) {
                        select_file_log_row(weak, ids, id, owner);
                      }));
  // The list marks its selection by commit id, while the state holds an index; `chosen` is the
  // bridge between them. With no valid index no row is marked and the side shows the empty state.
  if (chosen) list = std::move(list).selected(chosen->entry.oid);
  // The commit id in the element id gives each commit's diff an identity of its own. The path is
  // the entry's, not the one in the header.
  AnyElement side = chosen ? pane::render_diff_body(tree.diff_layout, ulvo_gui::ElementId("tree-file-log-diff-" + chosen->entry.oid),
                                                    chosen->path, log.picked, app)
                           : AnyElement(states::EmptyState("tree-file-log-none", states::IconName::History, tr(app, "tree.commit.pick")));
  // The list is 24 rem wide but at most half the row: at 16 pixels per rem that is 384, and 300 in
  // a row of 600. The side starts from a zero basis and may shrink below its content's width, so a
  // long diff line cannot push the list away.
  return AnyElement(div()
                        .flex()
                        .flex_row()
                        .size_full()
                        .child(div()
                                   .id("tree-file-log-list")
                                   .flex()
                                   .flex_col()
                                   .w(rems(24))
                                   // In a narrow window the chosen commit's diff keeps half the row.
                                   .max_w(ulvo_gui::percent(50))
                                   .h_full()
                                   .p(rems(0.5f))
                                   .border_r(px(1))
                                   .border_color(palette.border)
                                   .flex_none()
                                   .child(std::move(list)))
                        .child(div().flex().flex_col().flex_1().flex_basis(px(0)).min_w(px(0)).h_full().child(std::move(side))));
}

AnyElement blame_body(const FileBlame& blame, const ulvo_gui::WeakEntity<Ruvo>& weak, ulvo_gui::App& app) {
  if (auto state = unread(blame.blame, app)) return std::move(*state);
  // This copies the view out of the state, because the builder calls below consume it and the next
  // render needs the stored one again.
  auto view = std::get<ulvo_components::git::blame::BlameView>(blame.blame);
  // A line's commit is shown in History, which closes the file view.
  return std::move(view)
      .on_commit(std::make_shared<const std::function<void(std::string_view, const ulvo_gui::ClickEvent&, ulvo_gui::Window&,
                                                           ulvo_gui::App&)>>(
          [weak](std::string_view oid, const ulvo_gui::ClickEvent&, ulvo_gui::Window&, ulvo_gui::App& owner) {
            // The id arrives as a view, so the closure takes its own copy and does not depend on
            // how long the caller's text lives.
            with_tree(weak, owner, [oid = std::string(oid)](Ruvo& tree, TreeContext& cx) {
              look::close_file_view(tree, cx);
              show_in_history(tree, oid, cx);
            });
          }))
      .into_element();
}

}  // namespace

void select_file_log_row(const ulvo_gui::WeakEntity<Ruvo>& tree, const std::vector<std::string>& ids, std::string_view id,
                         ulvo_gui::App& app) {
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] != id) continue;
    // Only the index goes into the closure, and the return below stops at the first match: for "b"
    // in {"a", "b", "b"} entry 1 is selected. Without a match the workspace is not entered at all.
    with_tree(tree, app, [i](Ruvo& state, TreeContext& cx) { look::select_file_log_entry(state, i, cx); });
    return;
  }
}

AnyElement render_look_pane(Ruvo& tree, ulvo_gui::Window&, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  auto pane = div().id("tree-look").flex().flex_col().size_full();
  // Without a file view the pane is an empty box. The lines below dereference `look` and rely on
  // this check.
  if (!tree.file_view->look) return AnyElement(std::move(pane));
  const FileView& look = *tree.file_view->look;
  auto weak = cx.weak_entity();
  // Whatever is not a `FileLog` is taken to be a `FileBlame`; a third kind in the variant would
  // make the `std::get` throw until it gets a branch here.
  AnyElement body = std::holds_alternative<FileLog>(look.shown)
                        ? history_body(look, std::get<FileLog>(look.shown), tree, weak, app)
                        : blame_body(std::get<FileBlame>(look.shown), weak, app);
  // The body takes the height left under the header. The zero minimum height lets it become
  // smaller than its content instead of stretching the pane.
  return AnyElement(std::move(pane)
                        .child(header(look, weak, app))
                        .child(div().id("tree-look-body").flex().flex_col().flex_1().flex_basis(px(0)).min_h(px(0)).child(std::move(body))));
}

}  // namespace ulvo_tree::tree
