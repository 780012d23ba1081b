/*
 * Takes a clone from the URL dialog to the opened repository in steps that each return to the
 * window while they wait: the dialog, the panel for a new path, git on a thread of its own, then
 * the end. The shared state is tree.clone, filled once git has started and emptied when the run
 * ends or cannot be followed. While it is filled, another clone is refused, both when the dialog
 * is asked for and when a panel answers. Progress lines and the outcome come back through
 * follow_long_run, as updates of the tree.
 */
#include "apps/ulvo-tree/src/workspace/network/cloning.h"

#include <filesystem>
#include <optional>
#include <utility>

#include "apps/ulvo-tree/src/git/repo/clone.h"
#include "apps/ulvo-tree/src/workspace/network/long_runs.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-platform/env.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::cloning {

using tree::CloneRun;
using tree::follow_long_run;
using tree::git_program;
using tree::kFailure;
using tree::kNotice;
using tree::kRefusal;
using tree::open_folder;
using tree::report_error;
using tree::RunSteps;
using tree::Ruvo;
using tree::TreeContext;

namespace fs = std::filesystem;
namespace text = ulvo_components::forms::text;
using ulvo_ui::i18n::tr;

namespace {

using CloneOutcome = ulvo_base::Result<std::string>;

void report_clone_failure(Ruvo& tree, const std::string& error, TreeContext& cx) {
  report_error(tree, tr(cx.app(), "tree.error.clone", {{"error", error}}), kFailure, cx);
}

// The parameters are taken by value because the coroutine keeps them in its frame while the panel
// is open; references to the caller's objects could dangle by the time it answers. If the
// workspace is gone by then, the answer is dropped and no clone starts.
ulvo_gui::Task<void> await_clone_folder(std::string start, std::string name, std::string url,
                                        std::optional<asks::Input> field, ulvo_gui::WeakEntity<Ruvo> weak,
                                        ulvo_gui::AsyncApp cx) {
  ulvo_gui::NewPathAnswer answer = co_await ulvo_gui::prompt_for_new_path(cx.app(), start, name);
  auto tree = weak.upgrade();
  if (!tree) co_return;
  tree.update(cx.app(), [&](Ruvo& state, TreeContext& tcx) {
    finish_clone_folder(state, std::move(answer), url, tcx, std::move(field));
  });
}

// Starts the clone's thread and its follower; answers why it could not.
ulvo_base::Status follow_clone(running::RunningGit started, TreeContext& cx) {
  auto body = [running = std::move(started)](running::ProgressSender lines,
                                             ulvo_base::OneshotSender<CloneOutcome> outcome) mutable {
    running::clone_run_thread(std::move(running), std::move(outcome), std::move(lines));
  };
  // The third value stands in for an outcome the thread never sent. It reaches finish_clone as an
  // ordinary failure, so tree.clone is emptied even then and later clones are not refused as busy.
  RunSteps<CloneOutcome> steps{show_clone_progress, finish_clone,
                               CloneOutcome(ulvo_base::Error(ulvo_base::ErrorKind::Other,
                                                             "the clone thread ended without a word"))};
  return follow_long_run(std::move(body), std::move(steps), cx);
}

}  // namespace

void open_clone_dialog(Ruvo& tree, ulvo_gui::Window& window, TreeContext& cx) {
  if (tree.clone) {
    report_error(tree, tr(cx.app(), "tree.clone.busy"), kRefusal, cx);
    return;
  }
  auto url = cx.app().new_entity<text::TextInput>([&](text::TextInputContext& icx) { return text::text_input_new(window, icx); });
  tree.ask = asks::Ask(asks::Clone{std::move(url)});
  cx.notify();
}

void choose_clone_folder(Ruvo& tree, std::string url, TreeContext& cx, std::optional<asks::Input> field) {
  std::optional<fs::path> start;
  // Next to the newest recent repository, whether or not that folder is still there.
  if (!tree.recent.empty() && tree.recent.front().has_parent_path()) {
    // With /home/ada/work/app as the newest entry the panel starts in /home/ada/work.
    start = tree.recent.front().parent_path();
  } else {
    start = ulvo_platform::env::home_dir();
  }
  if (!start) {
    report_clone_failure(tree, "no home folder", cx);
    return;
  }
  // A URL that yields no folder name is not refused here: the panel opens with an empty
  // suggestion.
  std::string name = repo::clone::clone_folder_name(url).value_or("");
  cx.spawn([start = start->string(), name = std::move(name), url = std::move(url),
            field = std::move(field)](ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp async) {
      return await_clone_folder(start, name, url, field, weak, async);
    })
      .detach();
}

void finish_clone_folder(Ruvo& tree, ulvo_gui::NewPathAnswer answer, std::string url, TreeContext& cx,
                         std::optional<asks::Input> field) {
  if (!answer) {
    report_error(tree, tr(cx.app(), "tree.error.panel", {{"error", answer.error().chain()}}), kFailure, cx);
    return;
  }
  // The answer has two layers: an error means the panel itself failed, while a success without a
  // path means the user cancelled it.
  if (!*answer) {
    ulvo_base::log::info(kCloningLogTarget, "tree: the clone folder panel was cancelled");
    // Back to the dialog the panel was opened from, with the URL as typed.
    if (field && !tree.ask) {
      tree.ask = asks::Ask(asks::Clone{std::move(*field)});
      cx.notify();
    }
    return;
  }
  const git::GitProgram* git = git_program(tree);
  if (!git) {
    // git_program answered null, and std::get relies on tree.git holding the reason as text in
    // that case; it throws otherwise.
    report_error(tree, tr(cx.app(), "tree.error.no_git", {{"error", std::get<std::string>(tree.git)}}), kFailure, cx);
    return;
  }
  // The dialog is refused during a clone, but a panel opened before it began may answer now.
  if (tree.clone) {
    report_error(tree, tr(cx.app(), "tree.clone.busy"), kRefusal, cx);
    return;
  }
  fs::path target(std::move(**answer));
  auto started = repo::clone::start_clone(*git, url, target);
  if (!started) {
    report_clone_failure(tree, started.error().chain(), cx);
    return;
  }
  // The handle is shared out before *started is moved into follow_clone, since both tree.clone and
  // the stop below still need it.
  std::shared_ptr<running::RunHandle> handle = started->handle;
  // The slot is filled before the follower starts, because show_clone_progress and finish_clone do
  // nothing while it is empty.
  tree.clone = CloneRun{std::move(target), {}, handle, false};
  if (auto followed = follow_clone(std::move(*started), cx); !followed) {
    // Nothing collects this git any more: it must not go on alone.
    (void)running::stop_git(*handle);
    tree.clone.reset();
    report_clone_failure(tree, followed.error().chain(), cx);
  }
  cx.notify();
}

void show_clone_progress(Ruvo& tree, std::string line, TreeContext& cx) {
  // Each line replaces the one before it, and a line that finds no clone in the slot is dropped.
  if (!tree.clone) return;
  tree.clone->progress = std::move(line);
  cx.notify();
}

void finish_clone(Ruvo& tree, ulvo_base::Result<std::string> outcome, TreeContext& cx) {
  // Emptying the slot first lets the rest work on a local copy, with a new clone possible again
  // whatever the outcome. A second call finds nothing and returns.
  std::optional<CloneRun> run = std::exchange(tree.clone, std::nullopt);
  if (!run) return;
  cx.notify();
  if (!outcome) {
    // The stop flag counts only for a failed run: a clone that succeeded although a stop was asked
    // still opens.
    if (run->stop_asked) {
      report_error(tree, tr(cx.app(), "tree.clone.stopped"), kNotice, cx);
    } else {
      report_clone_failure(tree, outcome.error().chain(), cx);
    }
    return;
  }
  open_folder(tree, std::move(run->target), cx);
}

}  // namespace ulvo_tree::cloning
