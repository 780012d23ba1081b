#include "apps/ulvo-tree/src/workspace/watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "libs/ulvo-base/channel.h"
#include "libs/ulvo-base/log.h"

namespace ulvo_tree::watch {

namespace fs = std::filesystem;
using ulvo_base::Error;
using ulvo_platform::watch::EventKind;
using ulvo_platform::watch::FolderWatcher;
using ulvo_platform::watch::WatchEvent;

namespace {

struct Signal {};

// Counted changes and the count the latest status read started after; shared with the loop,
// which must not hold anything that keeps the signal channel open.
struct Counts {
  std::atomic<std::uint64_t> changes{0};
  std::atomic<std::uint64_t> noted{0};
};

// A folder whose tree is walked on its own: the work tree or one of the git folders.
struct Root {
  fs::path folder;
  bool git = false;
};

// The work tree, then the common git folder, then the worktree's own, each listed once.
std::vector<Root> roots_of(const repo::RepoPaths& paths) {
  std::vector<Root> roots{{paths.work_tree, false}};
  for (const fs::path& git : {paths.common_dir, paths.git_dir}) {
    bool listed = false;
    for (const Root& root : roots) listed = listed || root.folder == git;
    if (!listed) roots.push_back({git, true});
  }
  return roots;
}

bool within(const fs::path& path, const fs::path& folder) {
  const std::string& inner = path.native();
  const std::string& outer = folder.native();
  return inner.compare(0, outer.size(), outer) == 0 && (inner.size() == outer.size() || inner[outer.size()] == '/');
}

// Git takes a `*.lock` file and renames it over the file it replaces: only the rename is a change.
bool is_lock(std::string_view name) { return name.ends_with(".lock"); }

bool is_folder(fs::file_status status) { return status.type() == fs::file_type::directory; }

enum class Watched { Yes, Gone, Stopped };

// Calls `entry(name, a_folder)` for each entry of `folder` but "." and "..", a folder being a
// folder itself and not a link to one, with the type the listing tells where the file system
// tells it: no look at each entry, and no path made for one that is not a folder. The open lists
// every folder of the work tree beside git's status of every file: at 500,000 files a path and a
// look per entry took most of a processor's second. The error number of a failed listing, else 0.
template <class Entry>
int list_entries(const fs::path& folder, Entry entry) {
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return errno;
  int failed = 0;
  for (;;) {
    errno = 0;
    const struct dirent* found = ::readdir(listing);
    if (!found) {
      failed = errno;
      break;
    }
    const std::string_view name(found->d_name);
    if (name == "." || name == "..") continue;
    bool a_folder = found->d_type == DT_DIR;
    if (found->d_type == DT_UNKNOWN) {
      struct stat info {};
      a_folder = ::fstatat(::dirfd(listing), found->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
    }
    entry(name, a_folder);
  }
  ::closedir(listing);
  return failed;
}

// The tests' hold on the walks of new folders; none in the program.
std::mutex walk_hook_mutex;
std::function<void(const fs::path&)> walk_hook;

void before_walk(const fs::path& folder) {
  std::function<void(const fs::path&)> hook;
  {
    std::lock_guard lock(walk_hook_mutex);
    hook = walk_hook;
  }
  if (hook) hook(folder);
}

}  // namespace

void set_walk_hook_for_tests(std::function<void(const std::filesystem::path&)> hook) {
  std::lock_guard lock(walk_hook_mutex);
  walk_hook = std::move(hook);
}

struct RepoWatcher::State : std::enable_shared_from_this<RepoWatcher::State> {
  State(const repo::RepoPaths& paths, ulvo_base::Sender<Signal> sender)
      : roots(roots_of(paths)), work_tree(paths.work_tree.string()), signals(std::move(sender)) {}

  const std::vector<Root> roots;
  const std::string work_tree;  // for the log lines
  const std::shared_ptr<Counts> counts = std::make_shared<Counts>();
  // Sent on from the watcher's thread and the walker's; closed by the handle.
  std::mutex signals_mutex;
  ulvo_base::Sender<Signal> signals;

  std::mutex mutex;
  FolderWatcher* folders = nullptr;  // null once the handle is going: walks stop

  // New entries that may be folders wait here for the walker, the one thread that walks them, so
  // that the watcher's thread only counts: a status read's drain never waits for a walk of a
  // large new tree (an unpacked archive, a package install), and a close never joins one.
  std::mutex walks_mutex;
  std::condition_variable walks_wanted;
  std::deque<Root> walks;
  bool walker = false;   // the walker's thread stands
  bool closing = false;  // the handle went: the walker ends

  // The innermost root that holds the path: a git folder may lie inside the work tree.
  const Root* root_of(const fs::path& path) const {
    const Root* found = nullptr;
    for (const Root& root : roots) {
      if (within(path, root.folder) && (!found || root.folder.native().size() > found->folder.native().size())) {
        found = &root;
      }
    }
    return found;
  }

  bool is_root(const fs::path& folder) const {
    for (const Root& root : roots) {
      if (root.folder == folder) return true;
    }
    return false;
  }

  // Whether a folder below a watched one gets a watch of its own. The roots are walked on their
  // own; a nested repository's ".git" and a git folder's object stores (its modules' too) change
  // nothing that a refresh reads, and hold thousands of folders.
  bool admitted(const fs::path& folder, bool git, bool parent_is_git_folder) const {
    if (is_root(folder)) return false;
    const fs::path name = folder.filename();
    if (!git) return name != ".git";
    return !(parent_is_git_folder && (name == "objects" || name == "lfs"));
  }

  // A git folder (not its refs or logs below) is a root or holds a HEAD: a module's git folder.
  bool is_git_folder(const fs::path& folder) const {
    std::error_code failed;
    return is_root(folder) || fs::symlink_status(folder / "HEAD", failed).type() != fs::file_type::not_found;
  }

  void count() {
    counts->changes.fetch_add(1);
    std::lock_guard lock(signals_mutex);
    (void)signals.send(Signal{});
  }

  // The handle goes: the loop ends at its next wait, whatever the walker still finds.
  void close_signals() {
    std::lock_guard lock(signals_mutex);
    signals.close();
  }

  // `found`: the folder was seen as an entry, so it may have gone since.
  ulvo_base::Result<Watched> watch_one(const fs::path& folder, bool found) {
    std::lock_guard lock(mutex);
    if (!folders) return Watched::Stopped;
    // Not following a link even when one was swapped in after the entry was looked at.
    auto watched = folders->watch(folder, {.reads = false, .follow_link = false});
    if (watched) return Watched::Yes;
    const int code = watched.error().os_code();
    // Gone, or no longer a folder, since it was seen: nothing to watch, nothing failed.
    if (found && (code == ENOENT || code == ENOTDIR)) return Watched::Gone;
    return watched.error();
  }

  // Watches `start` and every admitted folder below it, each before it is listed, so that an
  // entry made after its folder's watch gives an event and one made before is listed. For a new
  // folder, a listed entry is a change nothing else reported; one count stands for them all.
  ulvo_base::Status walk(const fs::path& start, bool git, bool fresh) {
    std::vector<fs::path> pending{start};
    bool found = false;
    while (!pending.empty()) {
      fs::path folder = std::move(pending.back());
      pending.pop_back();
      auto watched = watch_one(folder, fresh || folder != start);
      if (!watched) return watched.error();
      if (*watched == Watched::Stopped) return {};
      if (*watched == Watched::Gone) continue;

      std::vector<fs::path> subfolders;
      bool holds_head = false;
      const int failed = list_entries(folder, [&](std::string_view name, bool a_folder) {
        holds_head = holds_head || (git && name == "HEAD");
        if (fresh && !found && !(git && is_lock(name))) {
          found = true;
          count();
        }
        if (a_folder) subfolders.push_back(folder / name);
      });
      if (failed != 0 && failed != ENOENT && failed != ENOTDIR) {
        return Error::from_errno(failed, fmt::format("cannot read {}", folder.string()));
      }
      const bool git_folder = git && (holds_head || is_root(folder));
      for (fs::path& subfolder : subfolders) {
        if (admitted(subfolder, git, git_folder)) pending.push_back(std::move(subfolder));
      }
    }
    return {};
  }

  void warn(const Error& error) const {
    ulvo_base::log::warn(kLogTarget, "tree: watching {} failed: {}", work_tree, error.chain());
  }

  // On the watcher's thread. Which entry changed is not told apart beyond the rules of what
  // counts: a refresh reads the whole state anyway.
  void on_event(ulvo_base::Result<WatchEvent> event) {
    if (!event) {
      warn(event.error());
      return;
    }
    if (!ulvo_platform::watch::counts_as_change(event->kind)) return;
    // An overflow names no entry: changes may have been missed, which is a change.
    if (event->paths.empty()) {
      count();
      return;
    }
    const fs::path& path = event->paths.front();
    const Root* root = root_of(path);
    if (root && root->git && is_lock(path.filename().native())) return;
    count();
    if (event->kind == EventKind::Create && root) walk_later(Root{path, root->git});
  }

  // On the watcher's thread: hands a new entry to the walker, starting it on the first one.
  void walk_later(Root entry) {
    std::lock_guard lock(walks_mutex);
    if (closing) return;
    walks.push_back(std::move(entry));
    if (walker) {
      walks_wanted.notify_one();
      return;
    }
    try {
      std::thread([self = shared_from_this()] { self->walk_new_entries(); }).detach();
      walker = true;
    } catch (const std::system_error& error) {
      warn(Error(ulvo_base::ErrorKind::Other, fmt::format("new folders are not walked: {}", error.what())));
      walks.clear();
    }
  }

  // The walker's thread, until the handle goes: a new entry that is a folder (made here or
  // moved in) is watched with the folders below it.
  void walk_new_entries() {
    for (;;) {
      Root entry;
      {
        std::unique_lock lock(walks_mutex);
        walks_wanted.wait(lock, [&] { return closing || !walks.empty(); });
        if (closing) return;
        entry = std::move(walks.front());
        walks.pop_front();
      }
      std::error_code failed;
      if (!is_folder(fs::symlink_status(entry.folder, failed))) continue;
      if (!admitted(entry.folder, entry.git, entry.git && is_git_folder(entry.folder.parent_path()))) continue;
      before_walk(entry.folder);
      if (auto walked = walk(entry.folder, entry.git, true); !walked) warn(walked.error());
    }
  }

  // The handle goes: the walker ends after the folder it is listing, on its own thread.
  void stop_walks() {
    std::lock_guard lock(walks_mutex);
    closing = true;
    walks.clear();
    walks_wanted.notify_all();
  }
};

namespace {

struct Started {
  std::unique_ptr<RepoWatcher> watcher;
  ulvo_base::Receiver<Signal> signals;
  std::shared_ptr<Counts> counts;
};

// Blocks on the file system: runs on the background executor.
ulvo_base::Result<Started> start_watching(const repo::RepoPaths& paths) {
  auto [sender, receiver] = ulvo_base::unbounded_channel<Signal>();
  auto state = std::make_shared<RepoWatcher::State>(paths, std::move(sender));
  auto folders = FolderWatcher::start([state](ulvo_base::Result<WatchEvent> event) {
    state->on_event(std::move(event));
  });
  if (!folders) return folders.error();
  {
    std::lock_guard lock(state->mutex);
    state->folders = folders->get();
  }
  auto watcher = std::make_unique<RepoWatcher>(state, std::move(folders).value());
  for (const Root& root : state->roots) {
    // The first failure drops the watcher, so nothing stays watched.
    if (auto walked = state->walk(root.folder, root.git, false); !walked) return walked.error();
  }
  return Started{std::move(watcher), std::move(receiver), state->counts};
}

// On the UI thread: one refresh per burst, 250 ms after its first change, unless every change of
// the burst was counted before the latest status read started.
ulvo_gui::Task<void> watch_loop(ulvo_base::Receiver<Signal> signals, std::shared_ptr<Counts> counts, RepoId id,
                                Refresh refresh, ulvo_gui::AsyncApp cx) {
  for (;;) {
    auto signal = co_await cx.foreground().receive(signals);
    if (!signal) co_return;
    co_await cx.foreground().timer(kSettle);
    ulvo_base::TryRecvError why = ulvo_base::TryRecvError::Empty;
    while (signals.try_recv(&why)) {
    }
    // The watcher went during the settle: the repository is closing.
    if (why == ulvo_base::TryRecvError::Disconnected) co_return;
    if (counts->changes.load() <= counts->noted.load()) continue;
    if (!refresh(id, cx.app())) co_return;
  }
}

}  // namespace

RepoWatcher::RepoWatcher(std::shared_ptr<State> state, std::unique_ptr<FolderWatcher> folders)
    : state_(std::move(state)), folders_(std::move(folders)) {}

RepoWatcher::~RepoWatcher() {
  {
    std::lock_guard lock(state_->mutex);
    state_->folders = nullptr;
  }
  state_->stop_walks();
  folders_.reset();  // joins the watcher's thread, which only counts: no event is handled after this
  state_->close_signals();
}

void RepoWatcher::note_read_start() {
  folders_->drain();
  state_->counts->noted.store(state_->counts->changes.load());
}

ulvo_gui::Task<ulvo_base::Result<std::unique_ptr<RepoWatcher>>> watch_repo(RepoId id, repo::RepoPaths paths,
                                                                            Refresh refresh, ulvo_gui::AsyncApp cx) {
  auto walk = [paths] { return start_watching(paths); };
  // The first walk lists every folder of the tree while the open's status read, which the user
  // waits for, lists every file: at the lowest priority it takes only what git leaves over.
  ulvo_base::Result<Started> started = co_await cx.background().spawn_lowered(walk);
  if (!started) co_return std::move(started).error();
  Started& parts = *started;
  cx.app()
      .spawn([signals = std::move(parts.signals), counts = std::move(parts.counts), id,
              refresh = std::move(refresh)](ulvo_gui::AsyncApp loop) mutable {
        return watch_loop(std::move(signals), std::move(counts), id, std::move(refresh), loop);
      })
      .detach();
  ulvo_base::log::info(kLogTarget, "tree: watching {}", paths.work_tree.string());
  co_return std::move(parts.watcher);
}

}  // namespace ulvo_tree::watch
