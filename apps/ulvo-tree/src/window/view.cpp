/*
 * Draws the main window afresh from the workspace's state at each render, and turns clicks and
 * commands back into calls on that state. `render_tree` puts together the status bar, the current
 * repository's banners, the tabs and one body, which `body` picks by testing conditions in a fixed
 * order, and lays a standing dialog over them. The code keeps nothing between frames: its
 * callbacks hold a weak handle to the workspace and small values such as a repository number or a
 * path. Some buttons call the workspace directly, others dispatch an action that the root's
 * listeners take up.
 */
#include "apps/ulvo-tree/src/window/view.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "apps/ulvo-tree/src/changes/pane.h"
#include "apps/ulvo-tree/src/dialogs/ask_contents.h"
#include "apps/ulvo-tree/src/dialogs/ask_slot.h"
#include "apps/ulvo-tree/src/dialogs/ref_commands.h"
#include "apps/ulvo-tree/src/file_view/look_pane.h"
#include "apps/ulvo-tree/src/history/commit_pane.h"
#include "apps/ulvo-tree/src/history/refs_pane.h"
#include "apps/ulvo-tree/src/panes/pane_parts.h"
#include "apps/ulvo-tree/src/places/places_pane.h"
#include "apps/ulvo-tree/src/window/sidebar.h"
#include "apps/ulvo-tree/src/workspace/actions.h"
#include "apps/ulvo-tree/src/workspace/background_read.h"
#include "apps/ulvo-tree/src/workspace/changes/change_actions.h"
#include "apps/ulvo-tree/src/workspace/changes/recovering.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/file_view/look_records.h"
#include "apps/ulvo-tree/src/workspace/job_records.h"
#include "apps/ulvo-tree/src/workspace/network/cloning.h"
#include "apps/ulvo-tree/src/workspace/network/network_push.h"
#include "apps/ulvo-tree/src/workspace/network/network_runs.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/places/places_state.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "apps/ulvo-tree/src/workspace/refresh.h"
#include "apps/ulvo-tree/src/workspace/tools.h"
#include "components/src/buttons/button.h"
#include "components/src/feedback/messages.h"
#include "components/src/feedback/states.h"
#include "components/src/shell/bars.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-gui/window.h"
#include "libs/ulvo-ui/commands.h"
#include "libs/ulvo-ui/i18n.h"
#include "libs/ulvo-ui/shell.h"

namespace ulvo_tree::tree {

namespace {

namespace bars = ulvo_components::shell::bars;
namespace button = ulvo_components::buttons::button;
namespace messages = ulvo_components::feedback::messages;
namespace states = ulvo_components::feedback::states;
namespace tabs = ulvo_components::navigation::editor_tabs;
using states::IconName;
using ulvo_components::feedback::toast::ToastKind;
using ulvo_gui::AnyElement;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::rems;
using ulvo_ui::i18n::tr;
using ulvo_ui::i18n::tr_count;

// Ignored files are listed by the status read but are no changes.
std::size_t changed_entries(const status::WorkStatus& status) {
  std::size_t count = 0;
  for (const auto& entry : status.entries)
    if (!std::holds_alternative<status::Ignored>(entry.kind)) ++count;
  return count;
}

// Null when no repository is current. The pointer leads into the workspace's own state, so it
// serves one frame and is not to be captured by a callback.
const OpenRepo* shown_repo(const Ruvo& tree) { return tree.current ? find_repo(tree, *tree.current) : nullptr; }

// Null both while the status is being read and after a failed read. Code that must tell the two
// apart looks at `repo.status` itself, as `summary` does.
const status::WorkStatus* read_status(const OpenRepo& repo) { return std::get_if<status::WorkStatus>(&repo.status); }

// A click running `fn` on the workspace while it exists.
button::ClickFn on_tree(ulvo_gui::WeakEntity<Ruvo> weak, std::function<void(Ruvo&, TreeContext&)> fn) {
  // The click may come long after the frame was drawn, and the state may have changed since. So
  // the functions passed in hold copies such as a repository number or a key, not references to
  // what was drawn.
  return [weak = std::move(weak), fn = std::move(fn)](const ulvo_gui::ClickEvent&, ulvo_gui::Window&, ulvo_gui::App& app) {
    with_tree(weak, app, fn);
  };
}

// `repo` may be null: `status_items` then gives nothing and an empty bar is drawn.
bars::StatusBar status_bar(const OpenRepo* repo, ulvo_gui::App& app) {
  auto bar = bars::status_bar_new();
  for (auto& item : status_items(repo, app)) bar = bars::status_bar_child(std::move(bar), std::move(item));
  return bar;
}

AnyElement network_banner(const OpenRepo& repo, const ulvo_gui::WeakEntity<Ruvo>& weak, ulvo_gui::App& app) {
  if (!repo.queue->remote_run) return {};
  const RemoteRun& run = *repo.queue->remote_run;
  // The number is copied for the click, as `repo` is good only for this frame and the repository
  // may be closed by then.
  const RepoId id = repo.id;
  auto stop = button::Button("tree-net-stop", tr(app, "tree.net.stop"))
                  .size(button::ButtonSize::Small)
                  .unavailable(run.stop_asked)
                  .on_click(on_tree(weak, [id](Ruvo& state, TreeContext& cx) { stop_remote_run(state, id, cx); }));
  // The run's name completes the text key, so each name that a run can have needs a text of its
  // own under "tree.net.running.".
  return AnyElement(messages::Banner("tree-net", ToastKind::Info, tr(app, "tree.net.running." + run.name))
                        .detail(run.progress)
                        .button(std::move(stop)));
}

// A job whose git has run for kJobShownAfter says so, and for how long, with its Stop.
AnyElement job_banner(const OpenRepo& repo, const ulvo_gui::WeakEntity<Ruvo>& weak, ulvo_gui::App& app) {
  // A job with no command yet has nothing the banner could name, so it counts as none.
  if (!repo.queue->running_job || repo.queue->running_job->command.empty()) return {};
  const RunningJob& run = *repo.queue->running_job;
  // The cast drops the fraction, so 4.9 seconds count as 4. The start has to be stamped by the
  // same clock as `app.now()`; the read banners measure with `steady_clock` instead.
  const auto lasted = std::chrono::duration_cast<std::chrono::seconds>(app.now() - run.started);
  // Time alone draws nothing: the banner appears, and its seconds move on, with the first frame
  // drawn after this point.
  if (lasted < kJobShownAfter) return {};
  const RepoId id = repo.id;
  auto stop = button::Button("tree-job-stop", tr(app, "tree.net.stop"))
                  .size(button::ButtonSize::Small)
                  .unavailable(run.stop_asked)
                  .on_click(on_tree(weak, [id](Ruvo& state, TreeContext& cx) { work::stop_job(state, id, cx); }));
  return AnyElement(messages::Banner("tree-job", ToastKind::Info, tr(app, "tree.job.running", {{"command", run.command}}))
                        .detail(tr(app, "tree.job.lasted", {{"seconds", std::to_string(lasted.count())}}))
                        .button(std::move(stop)));
}

// A read of the repository that git has not answered for kReadShownAfter says which run it
// waits for, and for how long, with a Stop; the read is waited for as long as git takes.
AnyElement read_banner(const OpenRepo& repo, const ulvo_gui::WeakEntity<Ruvo>& weak, ulvo_gui::App& app) {
  // Reads are looked up by folder. The oldest stands for all of them: if it has not waited long
  // enough to be shown, no later one has either.
  const auto waiting = git::oldest_read_in(repo.paths.work_tree);
  if (!waiting) return {};
  const auto lasted = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - waiting->since);
  if (lasted < kReadShownAfter) return {};
  auto stop = button::Button("tree-read-stop", tr(app, "tree.net.stop"))
                  .size(button::ButtonSize::Small)
                  .on_click(on_tree(weak, [work_tree = repo.paths.work_tree](Ruvo&, TreeContext& cx) {
                    // The stop goes by folder and needs no repository record, so the click works
                    // from its own copy of the path.
                    git::stop_reads_in(work_tree);
                    // `stop_reads_in` is given no context and cannot ask for a redraw itself, so
                    // it is done here.
                    cx.notify();
                  }));
  return AnyElement(messages::Banner("tree-read", ToastKind::Info,
                                     tr(app, "tree.read.waiting",
                                        {{"command", waiting->name}, {"seconds", std::to_string(lasted.count())}}))
                        .button(std::move(stop)));
}

// Both views point at string literals, which live as long as the program, so the pair can be
// returned freely.
struct OperationTexts {
  std::string_view key, command;
};

OperationTexts operation_texts(const ops::OperationState& state) {
  switch (state.kind) {
    case ops::OperationKind::Merge: return {"tree.op.merging", "merge"};
    // A rebase stopped by a failed step, an edit or a kill replays no commit: none is named.
    case ops::OperationKind::Rebase:
      // With a commit named in `incoming` the text tells which one is being applied; with an empty
      // one that text would have a hole in it.
      return {state.incoming.empty() ? "tree.op.rebasing.between" : "tree.op.rebasing", "rebase"};
    case ops::OperationKind::CherryPick: return {"tree.op.picking", "cherry-pick"};
    case ops::OperationKind::Revert: return {"tree.op.reverting", "revert"};
    case ops::OperationKind::Am: return {"tree.op.applying", "am"};
  }
  // Each kind listed above returns, so only a value outside them gets here. A new kind needs its
  // own case.
  std::abort();
}

// Whether the repository's last status lists an unmerged path.
bool has_conflicts(const OpenRepo& repo) {
  const auto* listed = read_status(repo);
  // Without a read status the answer is no, whether the read is still running or has failed.
  if (!listed) return false;
  // One unmerged path is enough, so the search ends at the first.
  return std::ranges::any_of(listed->entries, [](const status::StatusEntry& entry) {
    return std::holds_alternative<status::Conflicted>(entry.kind);
  });
}

AnyElement operation_banner(const OpenRepo& repo, const ulvo_gui::WeakEntity<Ruvo>& weak, ulvo_gui::App& app) {
  // A failed read is shown as an error without buttons, since it leaves no kind of operation to
  // continue, skip or abort.
  if (const auto* failed = std::get_if<ReadFailed>(&repo.operation)) {
    return AnyElement(messages::Banner("tree-op", ToastKind::Danger, tr(app, "tree.op.unread", {{"error", failed->error}})));
  }
  const auto* read = std::get_if<std::optional<ops::OperationState>>(&repo.operation);
  // No banner in two cases: the operation is still being read, or it was read and there is none.
  if (!read || !*read) return {};
  const ops::OperationState& state = **read;
  // Copied so that the buttons' callbacks do not refer to `state`, which belongs to this frame.
  const ops::OperationKind kind = state.kind;
  // `act` is a plain function pointer, so a lambda given for it must capture nothing. The kind
  // reaches it as an argument, and is the one the banner was drawn for.
  auto op_button = [&](const char* id, std::string_view key, button::ButtonVariant variant,
                       void (*act)(ops::OperationKind, Ruvo&, TreeContext&)) {
    return button::Button(id, tr(app, key))
        .size(button::ButtonSize::Small)
        .variant(variant)
        .on_click(on_tree(weak, [kind, act](Ruvo& tree, TreeContext& cx) { act(kind, tree, cx); }));
  };
  auto banner = messages::Banner("tree-op", ToastKind::Warning,
                                 tr(app, operation_texts(state).key, {{"ours", state.current}, {"theirs", state.incoming}}));
  // The advice to resolve conflicts goes once none is left to resolve, and another line takes its
  // place: the banner keeps its height, so that Continue stays under the pointer that marked the
  // last file resolved.
  banner = std::move(banner)
               .detail(tr(app, has_conflicts(repo) ? "tree.op.next" : "tree.op.ready"))
               .detail_room({tr(app, "tree.op.next"), tr(app, "tree.op.ready")});
  // `continue_operation` takes its arguments in another order than `act`, so a small lambda turns
  // them round. `confirm_skip` and `confirm_abort` fit as they are.
  banner = std::move(banner).button(op_button("tree-op-continue", "tree.op.continue", button::ButtonVariant::Primary,
                                      [](ops::OperationKind k, Ruvo& tree, TreeContext& cx) { moves::continue_operation(tree, k, cx); }));
  // A merge has no commit of its own to skip.
  if (kind != ops::OperationKind::Merge)
    banner = std::move(banner).button(op_button("tree-op-skip", "tree.op.skip", button::ButtonVariant::Secondary, asks::confirm_skip));
  banner = std::move(banner).button(op_button("tree-op-abort", "tree.op.abort", button::ButtonVariant::Danger, asks::confirm_abort));
  return AnyElement(std::move(banner));
}

// A clone has no repository number yet, so its Stop acts on the workspace as a whole. The caller
// makes sure that a clone is recorded.
AnyElement clone_state(const CloneRun& clone, const ulvo_gui::WeakEntity<Ruvo>& weak, ulvo_gui::App& app) {
  return AnyElement(
      states::EmptyState("tree-cloning", IconName::Download, tr(app, "tree.cloning", {{"name", path_display_name(clone.target)}}))
          .description(clone.progress)
          .action(button::Button("tree-clone-stop", tr(app, "tree.clone.stop"))
                      .unavailable(clone.stop_asked)
                      .on_click(on_tree(weak, [](Ruvo& state, TreeContext& cx) { stop_clone(state, cx); }))));
}

// The start screen's buttons hand their action to the window, so whoever listens for it acts.
template <class A>
button::Button dispatching(const char* id, std::string_view key, ulvo_gui::App& app) {
  // The action is made at the click from `A{}`, so `A` must be constructible without arguments. A
  // button takes the same path through the listeners as any other source of that action.
  return button::Button(id, tr(app, key)).on_click([](const ulvo_gui::ClickEvent&, ulvo_gui::Window& window, ulvo_gui::App&) {
    ulvo_gui::dispatch_action(window, A{});
  });
}

AnyElement start_screen(const Ruvo& tree, const ulvo_gui::WeakEntity<Ruvo>& weak, ulvo_gui::App& app) {
  // The list is 24 rem wide, which is 384 pixels at 16 pixels to the rem.
  auto recent = div().id("tree-recent-list").flex().flex_col().w(rems(24));
  // Rows follow the order of `recent`, and a row's position is also its element id. With no recent
  // folders the column is simply empty.
  for (std::size_t i = 0; i < tree.recent.size(); ++i) recent = std::move(recent).child(recent_row(i, tree.recent[i], weak, app));
  return AnyElement(div()
                        .flex()
                        .flex_col()
                        .items_center()
                        .child(states::EmptyState("tree-start", IconName::GitBranch, tr(app, "tree.empty"))
                                   .action(dispatching<ulvo_ui::office::Open>("tree-open", "tree.open", app))
                                   .action(dispatching<ulvo_ui::office::New>("tree-new", "tree.new", app))
                                   .action(dispatching<CloneRepository>("tree-clone", "tree.clone", app)))
                        .child(std::move(recent)));
}

// The start's opens still waiting, with none shown yet: the first one's name, and once its git
// has not answered for kReadShownAfter, the run it waits for, for how long, and a Stop.
AnyElement launching_state(const Ruvo& tree, const ulvo_gui::WeakEntity<Ruvo>& weak, ulvo_gui::App& app) {
  const std::vector<WaitingTab> waiting = waiting_tabs(tree);
  // The launch batch may still be waiting with no tab listed. An empty element then holds the
  // place, and the start screen does not flash up.
  if (waiting.empty()) return AnyElement(div().id("tree-launching"));
  // Only the first waiting path is described here; the others are seen as tabs in the strip.
  const WaitingTab& first = waiting.front();
  auto state = states::EmptyState("tree-launching", IconName::LoaderCircle,
                                  tr(app, "tree.opening", {{"name", path_display_name(first.path)}}));
  // The run is looked up by the path that was asked for, because no repository has been opened yet
  // that could tell its work tree.
  const auto run = git::oldest_read_in(first.path);
  // Zero only fills the gap when no run was found; the test below returns in that case whatever
  // the number is.
  const auto lasted = run ? std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - run->since)
                          : std::chrono::seconds(0);
  if (!run || lasted < kReadShownAfter) return AnyElement(std::move(state));
  // `first` refers into the local `waiting` list, so the key is copied into the callback.
  auto stop = button::Button("tree-open-stop", tr(app, "tree.net.stop"))
                  .on_click(on_tree(weak, [key = first.key](Ruvo& state, TreeContext& cx) { stop_waiting_open(state, key, cx); }));
  return AnyElement(std::move(state)
                        .description(tr(app, "tree.read.waiting", {{"command", run->name}, {"seconds", std::to_string(lasted.count())}}))
                        .action(std::move(stop)));
}

AnyElement summary(const OpenRepo& repo, const ulvo_gui::WeakEntity<Ruvo>& weak, ulvo_gui::App& app) {
  // The failure is tested apart from the missing status below: one offers another read, the other
  // is still waiting for its first answer.
  if (const auto* failed = std::get_if<ReadFailed>(&repo.status)) {
    const RepoId id = repo.id;
    auto again = button::Button("tree-read-again", tr(app, "tree.read.refresh"))
                     .on_click(on_tree(weak, [id](Ruvo& state, TreeContext& cx) { refresh_repo(state, id, cx); }));
    return AnyElement(states::ErrorView("tree-unread", IconName::TriangleAlert, tr(app, "tree.unreadable"))
                          .description(failed->error)
                          .action(std::move(again)));
  }
  const auto* status = read_status(repo);
  // The status is still being read, so the body stays blank and says nothing that the answer might
  // contradict.
  if (!status) return AnyElement(div());
  // The count includes untracked files and leaves out ignored ones: an edited file, a new file and
  // an ignored log give 2.
  auto label = ulvo_tree::changes::changed_files_label(changed_entries(*status), app);
  // The repository's number is part of the id, so switching between two repositories swaps one
  // element for another.
  return AnyElement(states::EmptyState(ElementId("tree-summary", static_cast<std::int64_t>(repo.id)), label.icon, std::move(label.text)));
}

// The body: the first condition that holds decides.
AnyElement body(Ruvo& tree, const ulvo_gui::WeakEntity<Ruvo>& weak, ulvo_gui::Window& window, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  // `git` holds a string when no usable program was found, and the string says why. Each body
  // below depends on Git, so this comes first.
  if (const auto* missing = std::get_if<std::string>(&tree.git)) {
    return AnyElement(states::ErrorView("tree-no-git", IconName::TriangleAlert, tr(app, "tree.no_git")).description(*missing));
  }
  // A clone takes over the body even while a repository is open; the tabs and the status bar are
  // drawn elsewhere and stay.
  if (tree.clone) return clone_state(*tree.clone, weak, app);
  const OpenRepo* repo = shown_repo(tree);
  if (!repo) {
    // Both parts are needed: a batch was recorded for the launch, and it is still among those
    // waiting. Once it has left the set, the start screen may show.
    const bool launching = tree.launch_batch && tree.open_order.waiting.contains(*tree.launch_batch);
    return launching ? launching_state(tree, weak, app) : start_screen(tree, weak, app);
  }
  // The flag alone does not decide. A status that was read, or is being read again, goes on to the
  // panes below.
  if (repo->folder_gone && std::holds_alternative<ReadFailed>(repo->status)) {
    return AnyElement(states::ErrorView("tree-gone", IconName::TriangleAlert, tr(app, "tree.repo.gone"))
                          .description(ulvo_base::utf8_lossy(repo->paths.work_tree.native())));
  }
  // The file view carries its repository's number. One left open in another repository does not
  // cover this one and is still there on switching back.
  if (tree.file_view->look && tree.file_view->look->repo == repo->id) return render_look_pane(tree, window, cx);
  // Three tabs return a pane of their own. Only Changes falls out of the switch, so the shown
  // change and the summary below belong to that tab alone.
  switch (tree.side_tab) {
    case SideTab::History: return render_history_pane(tree, window, cx);
    case SideTab::Branches: return render_refs_pane(tree, window, cx);
    case SideTab::Places: return render_places_pane(tree, window, cx);
    case SideTab::Changes: break;
  }
  // The number is compared for the same reason as with the file view: with repository 1 current, a
  // change of repository 2 leaves the summary standing.
  if (tree.shown->selected_change && tree.shown->selected_change->repo == repo->id) {
    return pane::render_change_pane(tree, *tree.shown->selected_change, window, cx);
  }
  return summary(*repo, weak, app);
}

tabs::EditorTabs repository_tabs(const Ruvo& tree, const ulvo_gui::WeakEntity<Ruvo>& weak) {
  std::vector<tabs::EditorTab> items;
  // An open still waiting stands, by its name, where its repository's tab will stand.
  const std::vector<WaitingTab> waiting = waiting_tabs(tree);
  // Adds the waiting tabs that belong right before the given repository, or after the last one for
  // none. With repositories 1 and 3 open and one waiting before 3, the strip reads 1, waiting, 3.
  auto add_waiting = [&](std::optional<RepoId> before) {
    for (const auto& tab : waiting) {
      if (tab.before != before) continue;
      // The waiting tab keeps its own key, which `is_waiting_tab` recognises when the strip hands
      // it back.
      items.push_back(tabs::EditorTab{.key = tab.key, .title = path_display_name(tab.path), .icon = IconName::LoaderCircle});
    }
  };
  for (const auto& repo : tree.repos) {
    add_waiting(repo.id);
    // The key is the repository's number in decimal, which `parse_tab_id` reads back. Numbers stay
    // the same when other tabs close, and positions would not.
    items.push_back(tabs::EditorTab{.key = std::to_string(repo.id), .title = path_display_name(repo.paths.work_tree)});
  }
  add_waiting(std::nullopt);
  // Stays empty when no repository is current, and then no tab is marked.
  std::optional<std::string> selected;
  if (tree.current) selected = std::to_string(*tree.current);
  return tabs::EditorTabs("tree-tabs")
      .items(std::move(items))
      .selected(std::move(selected))
      .on_select([weak](const std::string& id, ulvo_gui::Window&, ulvo_gui::App& app) { select_repo_tab(weak, id, app); })
      .on_close([weak](const std::string& id, ulvo_gui::Window&, ulvo_gui::App& app) { close_repo_tab(weak, id, app); });
}

// The workspace's tab ids are written by `repository_tabs` alone; any other id is a fault here.
RepoId parse_tab_id(const std::string& id) {
  RepoId value = 0;
  const char* end = id.data() + id.size();
  // `from_chars` stops at the first character that is no digit and reports no error for it. "3"
  // gives 3, while "3x" also gives 3 but stops early, which the test for `end` catches. A number
  // too large for `RepoId` comes back as a failure.
  auto [stop, failure] = std::from_chars(id.data(), end, value);
  if (id.empty() || failure != std::errc() || stop != end) {
    ulvo_base::log::error(kLogTarget, "tab ids are numbers: {:?}", id);
    // Going on with a wrong number could switch to or close some other repository, so the program
    // ends here, after the log has named the id.
    std::abort();
  }
  return value;
}

// The root element's listeners, in the order of the workspace's actions.
ulvo_gui::Div listen(ulvo_gui::Div root, const ulvo_gui::WeakEntity<Ruvo>& weak) {
  // The suite's Open and New go on to the root view, which records the command.
  return std::move(root)
      .on_action<ulvo_ui::office::Open>(
          [weak](const ulvo_ui::office::Open&, ulvo_gui::Propagation& p, ulvo_gui::Window&, ulvo_gui::App& app) {
            p.propagate();
            // `true` lets several folders be picked at once, and `open_folder` is what the picked
            // folders are for.
            with_tree(weak, app, [](Ruvo&, TreeContext& cx) { pick_folder(true, open_folder, cx); });
          })
      .on_action<ulvo_ui::office::New>(
          [weak](const ulvo_ui::office::New&, ulvo_gui::Propagation& p, ulvo_gui::Window&, ulvo_gui::App& app) {
            p.propagate();
            // `false` allows one folder only, the one that `init_repo` is meant for.
            with_tree(weak, app, [](Ruvo&, TreeContext& cx) { pick_folder(false, init_repo, cx); });
          })
      .on_action<CloneRepository>([weak](const CloneRepository&, ulvo_gui::Window& window, ulvo_gui::App& app) {
        // The inner function refers to `window`, so it must run before this listener returns and
        // must not be kept for later.
        with_tree(weak, app, [&](Ruvo& state, TreeContext& cx) { cloning::open_clone_dialog(state, window, cx); });
      })
      .on_action<CloseRepository>(
          [weak](const CloseRepository&, ulvo_gui::Propagation& p, ulvo_gui::Window&, ulvo_gui::App& app) {
            // A standing dialog takes the key as its Escape; the repository under it stays.
            with_tree(weak, app, [&](Ruvo& state, TreeContext& cx) {
              if (state.ask) {
                p.propagate();
              } else {
                close_current(state, cx);
              }
            });
          })
      .on_action<Fetch>([weak](const Fetch&, ulvo_gui::Window&, ulvo_gui::App& app) {
        // This and the commands below pass no repository number, so they go by the state at the
        // moment they run. The banners' buttons pass the number they were drawn for.
        with_tree(weak, app, [](Ruvo& state, TreeContext& cx) { network::start_fetch_all(state, cx); });
      })
      .on_action<Pull>([weak](const Pull&, ulvo_gui::Window&, ulvo_gui::App& app) {
        with_tree(weak, app, [](Ruvo& state, TreeContext& cx) { network::start_pull(state, cx); });
      })
      .on_action<Push>([weak](const Push&, ulvo_gui::Window&, ulvo_gui::App& app) {
        with_tree(weak, app, [](Ruvo& state, TreeContext& cx) { network::start_push(state, cx); });
      })
      .on_action<ForcePush>([weak](const ForcePush&, ulvo_gui::Window&, ulvo_gui::App& app) {
        // A forced push goes through a check first, where the plain push above starts directly.
        with_tree(weak, app, [](Ruvo& state, TreeContext& cx) { network::check_force_push(state, cx); });
      })
      .on_action<OpenTerminal>([weak](const OpenTerminal&, ulvo_gui::Window&, ulvo_gui::App& app) {
        with_tree(weak, app, [](Ruvo& state, TreeContext& cx) { open_terminal(state, cx); });
      })
      .on_action<Reveal>([weak](const Reveal&, ulvo_gui::Window&, ulvo_gui::App& app) {
        with_tree(weak, app, [](Ruvo& state, TreeContext& cx) { reveal_repo_folder(state, cx); });
      })
      .on_action<CleanUntracked>([weak](const CleanUntracked&, ulvo_gui::Window&, ulvo_gui::App& app) {
        with_tree(weak, app, [](Ruvo& state, TreeContext& cx) { recovering::open_clean(state, cx); });
      })
      .on_action<ChooseEditor>([weak](const ChooseEditor&, ulvo_gui::Window&, ulvo_gui::App& app) {
        with_tree(weak, app, [](Ruvo& state, TreeContext& cx) { choose_editor(state, std::nullopt, cx); });
      });
}

}  // namespace

std::vector<bars::StatusBarItem> status_items(const OpenRepo* repo, ulvo_gui::App& app) {
  std::vector<bars::StatusBarItem> items;
  // Without a repository there is not even a path to show, so the list is empty.
  if (!repo) return items;
  // While the status is unread the branch and its upstream are left out, and only the path
  // remains.
  if (const auto* status = read_status(*repo)) {
    items.push_back(bars::StatusBarItem("tree-branch").icon(IconName::GitBranch).label(ulvo_tree::changes::branch_label(*status, app)));
    // A branch without an upstream, or a detached HEAD, gets no upstream item at all, which
    // differs from an upstream that is gone.
    if (status->upstream) {
      // The pair holds ahead first and behind second: {2, 0} on origin/main reads "origin/main ↑2
      // ↓0" in English. No pair beside a configured upstream means that its branch no longer
      // exists.
      std::string text = status->ahead_behind
                             ? tr(app, "tree.ahead_behind",
                                  {{"upstream", *status->upstream},
                                   {"ahead", std::to_string(status->ahead_behind->first)},
                                   {"behind", std::to_string(status->ahead_behind->second)}})
                             : tr(app, "tree.upstream_gone", {{"upstream", *status->upstream}});
      items.push_back(bars::StatusBarItem("tree-upstream").label(std::move(text)));
    }
  }
  // The path is added whatever the status is, and last, so it stays at the end of the row when the
  // other items come and go.
  items.push_back(bars::StatusBarItem("tree-path").label(ulvo_base::utf8_lossy(repo->paths.work_tree.string())));
  return items;
}

std::string path_display_name(const std::filesystem::path& path) {
  // A copy is trimmed because the fallback below still needs the path as it was given.
  std::filesystem::path named = path;
  // "/a/b/" names "b", as "/a/b" does.
  if (!named.has_filename() && named.has_relative_path()) named = named.parent_path();
  const auto last = named.filename();
  // "/" has no last component and "/home/moss/.." ends in "..", which names nothing by itself;
  // both are shown whole.
  if (last.empty() || last == "..") return ulvo_base::utf8_lossy(path.string());
  // Bytes that are not UTF-8 are replaced here, so the result is for display and cannot be turned
  // back into the path.
  return ulvo_base::utf8_lossy(last.string());
}

ulvo_components::lists::item::ListItem recent_row(std::size_t index, std::filesystem::path path,
                                                  ulvo_gui::WeakEntity<Ruvo> tree, ulvo_gui::App&) {
  namespace item = ulvo_components::lists::item;
  // Both texts are made before the callback below takes `path` by move; after that it would no
  // longer hold the folder.
  std::string label = path_display_name(path);
  std::string whole = ulvo_base::utf8_lossy(path.string());
  auto open = std::make_shared<const std::function<void(const ulvo_gui::ClickEvent&, ulvo_gui::Window&, ulvo_gui::App&)>>(
      [tree = std::move(tree), path = std::move(path)](const ulvo_gui::ClickEvent&, ulvo_gui::Window&, ulvo_gui::App& app) {
        // The click opens the path itself and not the shown text, in which bytes that are not
        // UTF-8 have been replaced.
        with_tree(tree, app, [&](Ruvo& state, TreeContext& cx) { open_folder(state, path, cx); });
      });
  // The id is the row's position, so the tests and the layout count rows from 0.
  return item::ListItem(ElementId("tree-recent", static_cast<std::int64_t>(index)), std::move(label))
      .detail(std::move(whole))
      .on_click(std::move(open));
}

void select_repo_tab(const ulvo_gui::WeakEntity<Ruvo>& tree, const std::string& id, ulvo_gui::App& app) {
  // An open still waiting has nothing to show yet.
  if (is_waiting_tab(id)) return;
  // `parse_tab_id` ends the program on anything but a number, so the keys of waiting tabs have to
  // be sorted out before it.
  const RepoId repo = parse_tab_id(id);
  with_tree(tree, app, [&](Ruvo& state, TreeContext& cx) { switch_repo(state, repo, cx); });
}

void close_repo_tab(const ulvo_gui::WeakEntity<Ruvo>& tree, const std::string& id, ulvo_gui::App& app) {
  // A waiting tab has no repository to close yet, so closing it gives up the open instead. Its key
  // is passed on as it is, without being parsed.
  if (is_waiting_tab(id)) {
    with_tree(tree, app, [&](Ruvo& state, TreeContext& cx) { stop_waiting_open(state, id, cx); });
    return;
  }
  const RepoId repo = parse_tab_id(id);
  with_tree(tree, app, [&](Ruvo& state, TreeContext& cx) { close_repo(state, repo, cx); });
}

AnyElement render_tree(Ruvo& tree, ulvo_gui::Window& window, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  // The callbacks get copies of this weak handle, so what is drawn does not keep the workspace
  // alive.
  auto weak = cx.weak_entity();
  // Null when nothing is open. The title, sidebar, status bar and banners below go by this one
  // pointer, so they agree on the repository.
  const OpenRepo* repo = shown_repo(tree);
  using ulvo_ui::shell::Shell;
  // The first argument is the window's title: the folder's name, or the program's while no
  // repository is current.
  Shell shell(repo ? path_display_name(repo->paths.work_tree) : std::string("UlvoTree"), tree.focus);
  // The sidebar stands beside a repository whose status was read.
  if (repo && read_status(*repo)) shell = std::move(shell).left(ulvo_gui::AnyView(tree.changes));
  // The bar is set with or without a repository; without one it is only empty.
  shell = std::move(shell).status_bar(status_bar(repo, app));
  if (repo) {
    // An empty element stands for no banner.
    AnyElement banners[] = {network_banner(*repo, weak, app), job_banner(*repo, weak, app),
                            read_banner(*repo, weak, app), operation_banner(*repo, weak, app)};
    // Several banners can stand at once, in this order: network, job, read and operation.
    for (auto& banner : banners)
      if (banner) shell = std::move(shell).child(std::move(banner));
  }
  const auto& palette = app.global<ulvo_components::theme::Theme>().palette;
  // Added after the banners, so it stands below them and takes the height they leave. The minimum
  // height of 0 lets it shrink below its content, so that a long pane does not push the rest out
  // of the window.
  shell = std::move(shell).child(
      div().id("tree-body").flex().flex_col().flex_1().min_h(ulvo_gui::px(0)).bg(palette.surface).child(body(tree, weak, window, cx)));
  // An open still waiting has its tab at once, also when it is the only one.
  if (!tree.repos.empty() || !waiting_tabs(tree).empty()) shell = std::move(shell).tabs(repository_tabs(tree, weak));

  // The shell's focus scope tracks the workspace's focus handle, inside the "tree" context.
  auto root = div().id("tree").size_full().key_context("tree");
  // The listeners sit on the root, around the shell, so an action dispatched from anything inside
  // it can reach them.
  root = listen(std::move(root), weak).child(std::move(shell));
  // The dialog layer, over everything; an empty element when no dialog stands.
  if (auto dialog = render_ask(tree, window, cx)) root = std::move(root).child(std::move(dialog));
  return AnyElement(std::move(root));
}

AnyElement Ruvo::render(ulvo_gui::Window& window, TreeContext& cx) { return render_tree(*this, window, cx); }

}  // namespace ulvo_tree::tree
