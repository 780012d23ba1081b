#pragma once
// Following an open repository's folders, so that changes made outside the program (an editor's
// save, a git command in a terminal) show without a manual refresh: every folder of the work tree
// and of its git folders is watched, and each burst of changes asks for one refresh 250 ms after
// its first change.
//
//   // In a task on the UI thread; the walk over the folders runs on the background executor.
//   auto started = co_await watch::watch_repo(id, paths, refresh, cx);
//   if (started) record.watcher = std::move(*started);  // dropping it ends the watching
//   else /* the "tree.error.watch" toast with */ started.error().chain();
//   record.watcher->note_read_start();                  // as each status read starts
//
// `watch_repo` is a task rather than a call that returns the watcher, because the walk must not
// run on the UI thread (it runs at the lowest priority, beside the status read of the open); the watcher comes back with the task's result, or the error that stopped
// the walk. `refresh` carries the workspace's side (its entity and `refresh_repo`), so that this
// module needs no workspace type.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "apps/ulvo-tree/src/git/repo.h"
#include "apps/ulvo-tree/src/git/repo_id.h"
#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/task.h"
#include "libs/ulvo-platform/watch.h"

namespace ulvo_tree::watch {

inline constexpr std::string_view kLogTarget = "ulvo_tree::watch";
// How long a burst of changes settles, counted from its first change, before the one refresh.
inline constexpr std::chrono::milliseconds kSettle{250};

// Asks the workspace to refresh that repository; run on the UI thread outside any update. False
// when the workspace is gone, which ends the watching loop.
using Refresh = std::function<bool(RepoId, ulvo_gui::App&)>;

// The running watches of one repository. Dropping it stops them; the loop that settles bursts
// ends at its next wait without another refresh.
class RepoWatcher {
 public:
  struct State;  // what the watcher's thread shares with this handle
  RepoWatcher(std::shared_ptr<State> state, std::unique_ptr<ulvo_platform::watch::FolderWatcher> folders);
  ~RepoWatcher();
  RepoWatcher(const RepoWatcher&) = delete;
  RepoWatcher& operator=(const RepoWatcher&) = delete;

  // Called on the UI thread as a status read starts: the changes the kernel has already queued
  // are counted first (the watcher's thread only counts; new folders are walked on a thread of
  // their own, so this never waits for a walk), then the count is noted. A burst whose changes
  // were all counted before the latest read start asks for no refresh, since that read sees
  // them: a job's own writes cost no second read.
  void note_read_start();

 private:
  std::shared_ptr<State> state_;
  std::unique_ptr<ulvo_platform::watch::FolderWatcher> folders_;
};

// Tests hold the walks of new folders with it: `hook` runs on the walking thread before each
// walk. Empty: none.
void set_walk_hook_for_tests(std::function<void(const std::filesystem::path&)> hook);

// Watches the work tree (without its git folder), then the common git folder, then the
// worktree's own git folder, each once; the error is the first folder that could not be watched.
ulvo_gui::Task<ulvo_base::Result<std::unique_ptr<RepoWatcher>>> watch_repo(RepoId id, repo::RepoPaths paths,
                                                                            Refresh refresh, ulvo_gui::AsyncApp cx);

}  // namespace ulvo_tree::watch
