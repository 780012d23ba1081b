/*
 * Builds the callbacks and frame pieces that carry a click in a dialog back to the `Ruvo` state. A
 * confirmation takes its texts from keys under one prefix and leaves its git job with
 * `confirm_job` until the user agrees. Callbacks keep a weak handle and enter the state through
 * `with_tree`. In a form, Enter and the Go button both end in `submit_ask_form`, and check boxes
 * write straight into the standing ask, from which the next frame is drawn.
 */
#include "apps/ulvo-tree/src/dialogs/ask_slot.h"

#include <utility>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/dialogs/ask_forms.h"
#include "apps/ulvo-tree/src/git/operation_commands.h"
#include "apps/ulvo-tree/src/git/worktree_commands.h"
#include "apps/ulvo-tree/src/workspace/places/places_state.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "components/src/buttons/button.h"
#include "components/src/forms/check.h"
#include "components/src/forms/input.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::asks {

using tree::Ruvo;
using tree::TreeContext;

namespace button = ulvo_components::buttons::button;
namespace check = ulvo_components::forms::check;
namespace dialog = ulvo_components::overlays::dialog;
namespace records = ulvo_components::data_display::records;
using ulvo_gui::div;
using ulvo_ui::i18n::tr;

// Emptying the slot destroys the ask with what it held, such as a job not yet queued. The notify
// must follow, since resetting the optional by itself tells no view to redraw. On an empty slot
// the reset does nothing.
void dismiss_ask(Ruvo& tree, TreeContext& cx) {
  tree.ask.reset();
  cx.notify();
}

void confirm_then_run(Ruvo& tree, std::string_view prefix, const std::string& name, std::vector<std::string> argv,
                      TreeContext& cx) {
  // Without a current repository the request ends silently, before any text is made or dialog
  // shown.
  if (!tree.current) return;
  ulvo_gui::App& app = cx.app();
  confirm_job(tree, git_job(std::move(argv)), tr(app, fmt::format("{}.title", prefix), {{"name", name}}),
              tr(app, fmt::format("{}.message", prefix), {{"name", name}}), tr(app, fmt::format("{}.go", prefix)), cx);
}

namespace {

// Skip or abort of the interrupted operation, named in the dialog by its translated name.
void confirm_operation_end(ops::OperationKind kind, std::string_view prefix, std::vector<std::string> argv, Ruvo& tree,
                           TreeContext& cx) {
  // The operation's word is only the last part of a translation key; the text found under that key
  // is what fills {name} in the title and message.
  const std::string name = tr(cx.app(), fmt::format("tree.opname.{}", operation_commands::operation_word(kind)));
  confirm_then_run(tree, prefix, name, std::move(argv), cx);
}

}  // namespace

// The command is built now, from the kind passed in, and waits in the dialog. Go therefore runs
// what the title named, without working out the kind again.
void confirm_skip(ops::OperationKind kind, Ruvo& tree, TreeContext& cx) {
  confirm_operation_end(kind, "tree.skip", operation_commands::skip_operation(kind), tree, cx);
}

void confirm_abort(ops::OperationKind kind, Ruvo& tree, TreeContext& cx) {
  confirm_operation_end(kind, "tree.abort", operation_commands::abort_operation(kind), tree, cx);
}

void confirm_remove_worktree(std::filesystem::path path, Ruvo& tree, TreeContext& cx) {
  // Git is told the folder's own bytes; the readable form, whatever its encoding, is for the title.
  const std::string shown = ulvo_base::utf8_lossy(path.native());
  confirm_then_run(tree, "tree.worktree.remove", shown, worktree_commands::remove_worktree(path), cx);
}

dialog::Callback dismiss_callback(ulvo_gui::WeakEntity<Ruvo> tree) {
  return dialog::shared_callback([tree = std::move(tree)](ulvo_gui::Window&, ulvo_gui::App& app) {
    with_tree(tree, app, [](Ruvo& state, TreeContext& cx) { dismiss_ask(state, cx); });
  });
}

// The repository id is fixed when the callback is made, so the jobs go to the repository the
// dialog was about even if the user has another one open by then.
dialog::Callback enqueue_callback(ulvo_gui::WeakEntity<Ruvo> tree, RepoId repo, tree::QueuedJob job,
                                 std::vector<tree::QueuedJob> then) {
  return dialog::shared_callback([tree = std::move(tree), repo, job = std::move(job),
                                  then = std::move(then)](ulvo_gui::Window&, ulvo_gui::App& app) {
    with_tree(tree, app, [&](Ruvo& state, TreeContext& cx) {
      // The main job goes in first and the followers behind it in their given order, each with its
      // own `after`. The closure is const, so the captured jobs are read and not moved out, and
      // stay whole if the callback runs again.
      work::enqueue_job(state, repo, job.job, cx, job.after);
      for (const tree::QueuedJob& next : then) work::enqueue_job(state, repo, next.job, cx, next.after);
    });
  });
}

dialog::ActionBuilder cancel_action(ulvo_gui::ElementId id, std::string label) {
  // The builder uses its id and label without giving them away, so it can build the button more
  // than once. The button calls the frame's own close handle and so takes the same way out as the
  // frame's other closes.
  return [id, label = std::move(label)](dialog::CloseHandle close) {
    return ulvo_gui::AnyElement(
        button::Button(id, label)
            .variant(button::ButtonVariant::Secondary)
            .on_click([close](const ulvo_gui::ClickEvent&, ulvo_gui::Window& window, ulvo_gui::App& app) { close(window, app); }));
  };
}

records::DescriptionList form_row(records::DescriptionList rows, std::string label, const asks::Input& field) {
  return records::description_list_row_element(
      std::move(rows), std::move(label), ulvo_gui::AnyElement(div().w_full().flex().flex_col().child(ulvo_components::forms::input::Input(field))));
}

ulvo_gui::AnyElement form_dialog(ulvo_gui::ElementId id, std::string title, std::string go, records::DescriptionList body,
                                 std::vector<ulvo_gui::AnyElement> extra, const asks::Input& first, TreeContext& cx) {
  auto weak = cx.weak_entity();
  // A stray press beside the card (the menu bar, the scrim) never takes the typed text along.
  dialog::Dialog frame = dialog::Dialog(id, std::move(title), dismiss_callback(weak)).scrim_closes(false);
  frame = dialog::dialog_child(std::move(frame), std::move(body));
  // Elements can be moved but are used once, so each extra row is moved out of the vector, which
  // this function owns; their order is the order on screen.
  for (auto& row : extra) frame = dialog::dialog_child(std::move(frame), std::move(row));
  frame = dialog::dialog_focus_first(std::move(frame), first.read(cx.app()).focus_handle);
  // Enter in the named field is the Go button: a refused check keeps the dialog, as a click does.
  frame = dialog::dialog_on_enter(std::move(frame), [weak](const dialog::CloseHandle&, ulvo_gui::Window&, ulvo_gui::App& app) {
    with_tree(weak, app, [](Ruvo& state, TreeContext& tcx) { submit_ask_form(state, tcx); });
  });
  frame = dialog::dialog_action(std::move(frame), cancel_action("tree-form-cancel", tr(cx.app(), "tree.cancel")));
  // The close handle is left unused on purpose: an accepted form empties the slot by itself, and
  // closing here would also throw away the texts of a form that was refused.
  frame = dialog::dialog_action(std::move(frame), [weak, go = std::move(go)](dialog::CloseHandle) {
    return ulvo_gui::AnyElement(
        run_on_click(button::Button("tree-form-go", go).variant(button::ButtonVariant::Primary), weak,
                     [](Ruvo& state, ulvo_gui::Window&, TreeContext& tcx) { submit_ask_form(state, tcx); }));
  });
  return ulvo_gui::AnyElement(std::move(frame));
}

// `ticked` is the flag the ask held at this draw. A click on an unticked box calls the setter with
// true, and the redraw after it passes the new flag back in here.
ulvo_gui::AnyElement check_row(ulvo_gui::ElementId id, std::string_view label_key, bool ticked, AskSetter setter,
                               TreeContext& cx) {
  auto box = check::Checkbox(id, ticked ? check::CheckState::Checked : check::CheckState::Unchecked)
                 .label(tr(cx.app(), label_key));
  return ulvo_gui::AnyElement(check::checkbox_on_change(
      std::move(box), [weak = cx.weak_entity(), setter = std::move(setter)](bool on, ulvo_gui::Window&, ulvo_gui::App& app) {
        with_tree(weak, app, [&](Ruvo& state, TreeContext& tcx) {
          // The slot can have been emptied between the draw and the click, and dereferencing an
          // empty optional is undefined.
          if (!state.ask) return;
          setter(*state.ask, on);
          tcx.notify();
        });
      }));
}

}  // namespace ulvo_tree::asks
