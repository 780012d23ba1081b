/*
 * Turns the preview held in a dialog variant into translated text and a finished dialog element.
 * Force push, the branch move and the lock share `confirm_dialog`, which hands the job built or
 * copied at drawing time to the Go callback. The chooser has no Go: each row is a button that ends
 * in `moves::choose_item`. Clean gives its Go no job either, but calls
 * `recovering::delete_cleaned` on the state as it is at the click. The callbacks hold a weak
 * handle to `Ruvo`, so a dialog does not keep the workspace alive.
 */
#include "apps/ulvo-tree/src/dialogs/ask_previews.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "apps/ulvo-tree/src/dialogs/ask_slot.h"
#include "apps/ulvo-tree/src/dialogs/ref_commands.h"
#include "apps/ulvo-tree/src/workspace/changes/recovering.h"
#include "apps/ulvo-tree/src/workspace/places/places_state.h"
#include "components/src/buttons/button.h"
#include "components/src/forms/check.h"
#include "components/src/overlays/dialogs.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/uniform_list.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::tree {

namespace button = ulvo_components::buttons::button;
namespace check = ulvo_components::forms::check;
namespace dialog = ulvo_components::overlays::dialog;
namespace dialogs = ulvo_components::overlays::dialogs;
using ulvo_gui::div;
using ulvo_gui::rems;
using ulvo_ui::i18n::tr;
using ulvo_ui::i18n::tr_count;

namespace {

// The first seven characters, for reading only; a shorter or empty oid comes back whole, since
// `substr` from 0 cuts at the end of the string.
std::string short_oid(const std::string& oid) { return oid.substr(0, 7); }

// A confirmation whose Go queues `job` (and `then` behind it) on `repo`; the danger colours unless
// it only retries.
ulvo_gui::AnyElement confirm_dialog(ulvo_gui::ElementId id, std::string title, std::string message, std::string go,
                                    bool danger, RepoId repo, tree::QueuedJob job, TreeContext& cx,
                                    std::vector<tree::QueuedJob> then = {}) {
  auto weak = cx.weak_entity();
  auto confirm = dialogs::ConfirmDialog(id, std::move(title), std::move(message), asks::dismiss_callback(weak))
                     .confirm_label(std::move(go))
                     .danger(danger);
  return ulvo_gui::AnyElement(
      dialogs::confirm_dialog_on_confirm_callback(std::move(confirm), asks::enqueue_callback(weak, repo, std::move(job), std::move(then))));
}

}  // namespace

std::string commit_lines_text(std::string_view key, std::string_view none, const std::vector<std::string>& lines,
                              const ulvo_gui::App& app) {
  // The empty list leaves here, so the plural text below is asked for with a count of one or more.
  if (lines.empty()) return tr(app, none);
  const std::string count = std::to_string(lines.size());
  const std::string joined = fmt::format("{}", fmt::join(lines, "\n"));
  // The count goes in twice: as a number it picks the singular or plural text, as `n` it is
  // printed. Two lines "a" and "b" give n = "2" and both lines in `commits`, parted by a line
  // break.
  return tr_count(app, key, lines.size(), {{"n", count}, {"commits", joined}});
}

std::string force_push_message(const network::PushPreview& preview, const ulvo_gui::App& app) {
  const std::string lost = commit_lines_text("tree.force.lost", "tree.force.nothing", preview.lost_commits, app);
  return tr(app, "tree.force.message",
            {{"branch", preview.branch}, {"target", preview.merge}, {"remote", preview.remote}, {"lost", lost}});
}

std::string move_branch_message(const recover::MovePreview& preview, const ulvo_gui::App& app) {
  // The wording for a detached HEAD stands unless the preview names a branch.
  std::string what = tr(app, "tree.move.detached");
  if (preview.branch) {
    // A view into the preview's own string: cutting the prefix turns "refs/heads/main" into "main"
    // for the text, while the full ref stays as it was for the job that `move_branch_dialog`
    // builds from it.
    std::string_view name = *preview.branch;
    while (name.starts_with("refs/heads/")) name.remove_prefix(std::string_view("refs/heads/").size());
    what = std::string(name);
  }
  const std::string left = commit_lines_text("tree.move.left", "tree.move.nothing", preview.commits, app);
  return tr(app, "tree.move.message",
            {{"what", what}, {"from", short_oid(preview.head_oid)}, {"to", short_oid(preview.target)}, {"left", left}});
}

ulvo_gui::AnyElement choice_row(const std::string& item, std::size_t index, asks::ChoosePurpose purpose,
                                const std::string& branch, RepoId repo, ulvo_gui::WeakEntity<Ruvo> tree) {
  auto row = button::Button(ulvo_gui::ElementId("tree-choice", static_cast<std::int64_t>(index)), item)
                 .variant(button::ButtonVariant::Secondary);
  // The closure owns copies of `branch` and `item`. Both come from the ask in the slot, and
  // `choose_item` empties that slot as its first step, so references would dangle in the middle of
  // the click.
  return ulvo_gui::AnyElement(run_on_click(std::move(row), std::move(tree),
                                           [purpose, branch, repo, item](Ruvo& state, ulvo_gui::Window&, TreeContext& cx) {
                                             moves::choose_item(state, purpose, branch, repo, item, cx);
                                           }));
}

ulvo_gui::AnyElement force_push_dialog(const asks::ForcePush& ask, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  // Built anew on each draw from the preview that the message is also made from; drawing queues
  // nothing, the job only waits in the Go callback.
  job::RemoteJob push{network::force_push_args(ask.preview)};
  return confirm_dialog("tree-force", tr(app, "tree.force.title"), force_push_message(ask.preview, app),
                        tr(app, "tree.force.go"), true, ask.repo, job::Job(std::move(push)), cx);
}

ulvo_gui::AnyElement move_branch_dialog(const asks::MoveBranch& ask, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  // The job gets both ends of the move, the commit the branch was seen at and the one it goes to,
  // as full oids; only the message shortens them to seven characters.
  job::ResetKeepJob reset{ask.preview.branch, ask.preview.head_oid, ask.preview.target};
  return confirm_dialog("tree-move", tr(app, "tree.move.title"), move_branch_message(ask.preview, app),
                        tr(app, "tree.move.go"), true, ask.repo, job::Job(std::move(reset)), cx);
}

ulvo_gui::AnyElement locked_dialog(const asks::Locked& ask, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  // Nothing is rebuilt here: the job that met the lock and the jobs that were to follow it are
  // copied out of the ask, which must keep its own for the next frame. The detail is appended
  // untranslated after a blank line.
  return confirm_dialog("tree-locked", tr(app, "tree.locked.title"),
                        fmt::format("{}\n\n{}", tr(app, "tree.locked.message"), ask.detail), tr(app, "tree.locked.retry"),
                        false, ask.repo, ask.job, cx, ask.then);
}

ulvo_gui::AnyElement choose_dialog(const asks::Choose& ask, TreeContext& cx) {
  auto weak = cx.weak_entity();
  auto rows = div().flex().flex_col().gap(rems(0.5f));
  // The position becomes part of the row's element id, so two items with the same text still are
  // separate buttons. An empty list leaves a dialog with Cancel alone.
  for (std::size_t i = 0; i < ask.items.size(); ++i)
    rows = std::move(rows).child(choice_row(ask.items[i], i, ask.purpose, ask.branch, ask.repo, weak));
  dialog::Dialog frame("tree-choose", ask.title, asks::dismiss_callback(weak));
  frame = dialog::dialog_child(std::move(frame), std::move(rows));
  frame = dialog::dialog_action(std::move(frame), asks::cancel_action("tree-choose-cancel", tr(cx.app(), "tree.cancel")));
  return ulvo_gui::AnyElement(std::move(frame));
}

namespace {

// The rows of the clean preview that stands now, or none.
const recover::CleanPreview* standing_clean(const ulvo_gui::WeakEntity<Ruvo>& weak, ulvo_gui::App& app) {
  // The pointer reaches into the slot itself, so it holds only until the ask changes and must not
  // be kept past the draw. It is null when the workspace is gone, the slot is empty, another
  // dialog stands there, or the clean read is still running or has failed.
  auto tree = weak.upgrade();
  if (!tree || !tree.read(app).ask) return nullptr;
  const auto* clean = std::get_if<asks::Clean>(&*tree.read(app).ask);
  return clean ? std::get_if<recover::CleanPreview>(&clean->state) : nullptr;
}

// Up to this many paths are in view at once; more scroll.
constexpr std::size_t kCleanRowsInView = 14;
// Used for the height of a row and for that of the whole list; the two must agree, or the list
// would show a cut row or a gap at its end.
constexpr float kCleanRowRems = 1.25f;

ulvo_gui::AnyElement clean_body(const asks::CleanState& state, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  const auto& palette = app.global<ulvo_components::theme::Theme>().palette;
  if (std::holds_alternative<asks::CleanReading>(state)) return ulvo_gui::AnyElement(div().child(tr(app, "tree.clean.reading")));
  if (const auto* failed = std::get_if<asks::CleanFailed>(&state))
    return ulvo_gui::AnyElement(div().text_color(palette.danger).child(failed->error));
  // `std::get` throws on any other alternative, so the reading and failed states have to be
  // returned before this line.
  const std::size_t count = recovering::clean_rows(std::get<recover::CleanPreview>(state)).size();
  if (count == 0) return ulvo_gui::AnyElement(div().child(tr(app, "tree.clean.nothing")));
  // A uniform list: of a preview of 100,000 paths a frame builds the fourteen in view. The
  // rows are read from the dialog that stands when they are drawn.
  auto draw = [weak = cx.weak_entity()](ulvo_gui::RowRange range, ulvo_gui::Window&, ulvo_gui::App& owner) {
    std::vector<ulvo_gui::AnyElement> drawn;
    const auto* preview = standing_clean(weak, owner);
    if (!preview) return drawn;
    const recovering::CleanRows rows = recovering::clean_rows(*preview);
    // The range was laid out from the count of an earlier draw, while the rows are those standing
    // now. If a new preview has fewer, the second bound stops in time: for range 10 to 14 and 12
    // rows, only 10 and 11 are drawn.
    for (std::size_t i = range.first; i < range.last && i < rows.size(); ++i) {
      drawn.push_back(ulvo_gui::AnyElement(div()
                                               .id(ulvo_gui::ElementId("tree-clean-path", static_cast<std::int64_t>(i)))
                                               .h(rems(kCleanRowRems))
                                               .child(ulvo_gui::text(rows[i]).truncate())));
    }
    return drawn;
  };
  // The list is as tall as its rows up to the limit: 3 paths take 3.75 rem, 14 paths take 17.5
  // rem, and 100 paths still take 17.5 rem and scroll.
  const float shown = static_cast<float>(std::min(count, kCleanRowsInView));
  return ulvo_gui::AnyElement(div().text_color(palette.fg).child(
      ulvo_gui::uniform_list("tree-clean-paths", count, std::move(draw)).w_full().h(rems(shown * kCleanRowRems))));
}

// What Go would remove, taken from the preview's own figure and not from the number of rows drawn.
// It is 0 while the read runs or after it failed, which is what keeps Go unavailable in
// `clean_dialog`.
std::size_t clean_count(const asks::CleanState& state) {
  const auto* ready = std::get_if<recover::CleanPreview>(&state);
  return ready ? ready->removals : 0;
}

}  // namespace

ulvo_gui::AnyElement clean_dialog(const asks::Clean& ask, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  auto weak = cx.weak_entity();
  const std::size_t count = clean_count(ask.state);
  // The box shows the flag stored in the ask; a change goes to `recovering::set_clean_ignored` and
  // the next draw shows what the ask then holds.
  auto ignored = check::checkbox_on_change(
      check::Checkbox("tree-clean-ignored", ask.include_ignored ? check::CheckState::Checked : check::CheckState::Unchecked)
          .label(tr(app, "tree.clean.ignored")),
      [weak](bool on, ulvo_gui::Window&, ulvo_gui::App& owner) {
        with_tree(weak, owner, [&](Ruvo& state, TreeContext& tcx) { recovering::set_clean_ignored(state, on, tcx); });
      });
  dialog::Dialog frame("tree-clean", tr(app, "tree.clean.title"), asks::dismiss_callback(weak));
  frame = dialog::dialog_child(std::move(frame), std::move(ignored));
  frame = dialog::dialog_child(std::move(frame), clean_body(ask.state, cx));
  frame = dialog::dialog_action(std::move(frame), asks::cancel_action("tree-clean-cancel", tr(app, "tree.cancel")));
  frame = dialog::dialog_action(
      std::move(frame), [weak, count, label = tr(app, "tree.clean.go", {{"n", std::to_string(count)}})](dialog::CloseHandle) {
        // A count of 0 covers three cases at once: the preview is still being read, it failed, or
        // there is nothing to remove. In none of them may the delete be started.
        auto go = button::Button("tree-clean-go", label).variant(button::ButtonVariant::Danger).unavailable(count == 0);
        return ulvo_gui::AnyElement(
            run_on_click(std::move(go), weak, [](Ruvo& state, ulvo_gui::Window&, TreeContext& tcx) { recovering::delete_cleaned(state, tcx); }));
      });
  return ulvo_gui::AnyElement(std::move(frame));
}

}  // namespace ulvo_tree::tree
