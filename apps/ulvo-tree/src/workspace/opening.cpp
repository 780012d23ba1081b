#include "apps/ulvo-tree/src/workspace/opening.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/git/work.h"
#include "apps/ulvo-tree/src/workspace/background_read.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/committing/commit_draft.h"
#include "apps/ulvo-tree/src/workspace/committing/committing_state.h"
#include "apps/ulvo-tree/src/workspace/file_view/look_records.h"
#include "apps/ulvo-tree/src/workspace/file_view/look_state.h"
#include "apps/ulvo-tree/src/workspace/history/history_records.h"
#include "apps/ulvo-tree/src/workspace/job_records.h"
#include "apps/ulvo-tree/src/workspace/refresh.h"
#include "apps/ulvo-tree/src/workspace/refs/refs_records.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/process.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::tree {

namespace fs = std::filesystem;
using ulvo_ui::i18n::tr;

namespace {

using FileResult = std::variant<std::string, OpenFailure>;

// What the open probe found: the repository, and for a file its place in the work tree.
struct Probe {
  OpenResult repo;
  std::optional<FileResult> file;
};

bool names_a_file(const fs::path& path) {
  std::error_code failed;
  return fs::is_regular_file(fs::status(path, failed));
}

// The file's path inside the work tree, or why it has none.
ulvo_base::Result<std::string> place_in_work_tree(const fs::path& file, const fs::path& work_tree) {
  using ulvo_base::Error;
  using ulvo_base::ErrorKind;
  if (!file.has_filename()) return Error(ErrorKind::InvalidInput, "a path without a name");
  std::error_code failed;
  fs::path parent = fs::canonical(file.has_parent_path() ? file.parent_path() : fs::path("."), failed);
  if (failed) return Error::from_errno(failed.value());
  fs::path joined = parent / file.filename();
  auto mismatch = std::mismatch(work_tree.begin(), work_tree.end(), joined.begin(), joined.end());
  if (mismatch.first != work_tree.end()) return Error(ErrorKind::NotFound, "prefix not found");
  fs::path rest;
  for (auto part = mismatch.second; part != joined.end(); ++part) rest /= *part;
  if (!ulvo_base::is_valid_utf8(rest.native())) return Error(ErrorKind::InvalidData, "a path that is not UTF-8");
  return rest.string();
}

Probe probe(const git::GitProgram& git, const fs::path& path) {
  const bool file = names_a_file(path);
  const fs::path folder = file ? (path.has_parent_path() ? path.parent_path() : path) : path;
  auto opened = repo::open_repo(git, folder);
  if (!opened) return {OpenFailure{path, opened.error().chain()}, std::nullopt};
  // A save killed before its rename left its temporary file where it waited.
  work::remove_stale_saves(opened->git_dir);
  Probe found{*opened, std::nullopt};
  if (file) {
    auto place = place_in_work_tree(path, opened->work_tree);
    if (place) {
      found.file = FileResult(*place);
    } else {
      found.file = FileResult(OpenFailure{path, place.error().chain()});
    }
  }
  return found;
}

OpenResult init_in(const git::GitProgram& git, const fs::path& folder) {
  std::error_code failed;
  fs::create_directories(folder, failed);
  if (failed) {
    return OpenFailure{folder, ulvo_base::Error::from_errno(failed.value(), "cannot create " + folder.string()).chain()};
  }
  if (auto made = repo::init_repo(git, folder); !made) return OpenFailure{folder, made.error().chain()};
  auto opened = repo::open_repo(git, folder);
  if (!opened) return OpenFailure{folder, opened.error().chain()};
  return *opened;
}

// The repository a dialog acts on; none for the clone dialog and a failure alert.
std::optional<RepoId> ask_repo(const asks::Ask& ask) {
  return std::visit(
      [](const auto& dialog) -> std::optional<RepoId> {
        if constexpr (requires { dialog.repo; }) {
          return dialog.repo;
        } else {
          return std::nullopt;
        }
      },
      ask);
}

bool refuse_without_git(Ruvo& tree, TreeContext& cx) {
  if (const auto* missing = std::get_if<std::string>(&tree.git)) {
    report_error(tree, tr(cx.app(), "tree.error.no_git", {{"error", *missing}}), kFailure, cx);
    return true;
  }
  return false;
}

using OpenStep = std::function<void(Ruvo&, TreeContext&)>;

constexpr std::string_view kWaitingTabPrefix = "opening-";

// A place for a new open of `path`: in the batch being asked, or in a batch of its own.
OpenPlace take_open_place(Ruvo& tree, const fs::path& path) {
  auto& order = tree.open_order;
  const std::uint64_t batch = order.gathering ? *order.gathering : ++order.batches;
  OpenBatch& joined = order.waiting[batch];
  joined.waiting.emplace(joined.size, path);
  return OpenPlace{batch, joined.size++};
}

// Whether the open at `place` has not ended yet: its end is still to come.
bool open_pending(const Ruvo& tree, OpenPlace place) {
  const auto& waiting = tree.open_order.waiting;
  const auto batch = waiting.find(place.batch);
  return batch != waiting.end() && batch->second.waiting.contains(place.place) &&
         !batch->second.arrived.contains(place.place);
}

void finish_waiting_opens(Ruvo& tree, TreeContext& cx);

// Lets the ends of a batch that waited for an earlier one run as they arrive from now on.
ulvo_gui::Task<void> hold_open_order(std::uint64_t batch, ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp cx) {
  co_await cx.foreground().timer(kOpenOrderHold);
  (void)weak.update(cx.app(), [&](Ruvo& state, TreeContext& tcx) {
    const auto found = state.open_order.waiting.find(batch);
    if (found == state.open_order.waiting.end()) return;
    found->second.released = true;
    finish_waiting_opens(state, tcx);
  });
}

// Runs the ends whose turn it is: each once the ends asked before it in its batch have run, or
// the batch's hold is over; none while git's version is still being read.
void finish_waiting_opens(Ruvo& tree, TreeContext& cx) {
  if (tree.git_checking) return;
  auto& waiting = tree.open_order.waiting;
  for (auto batch = waiting.begin(); batch != waiting.end();) {
    // The ends may ask for opens of their own, which make batches of their own: look again.
    const std::uint64_t number = batch->first;
    for (;;) {
      auto found = waiting.find(number);
      if (found == waiting.end() || found->second.arrived.empty()) break;
      OpenBatch& open = found->second;
      auto next = open.arrived.begin();
      if (!open.released && next->first != open.waiting.begin()->first) {
        if (!open.holding) {
          open.holding = true;
          cx.spawn([number](ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp async) {
              return hold_open_order(number, weak, async);
            })
              .detach();
        }
        break;
      }
      const std::size_t place = next->first;
      OpenStep step = std::move(next->second);
      open.arrived.erase(next);
      if (!refuse_without_git(tree, cx)) step(tree, cx);
      found = waiting.find(number);
      if (found == waiting.end()) break;
      found->second.waiting.erase(place);
      // A batch still being asked may grow; its scope lets it go.
      if (found->second.waiting.empty() && tree.open_order.gathering != number) waiting.erase(found);
    }
    batch = waiting.upper_bound(number);
  }
}

// The end of the open at `place`, run in its turn; dropped when that open has ended already (its
// probe answered after the time limit).
void finish_in_order(Ruvo& tree, OpenPlace place, OpenStep finish, TreeContext& cx) {
  if (!open_pending(tree, place)) return;
  tree.open_order.waiting[place.batch].arrived.emplace(place.place, std::move(finish));
  finish_waiting_opens(tree, cx);
}

// Where the repository that the open at `place` found goes: before the first tab that a later
// open of its batch made (the tabs keep the order asked), and current only when there is none,
// so that the one made current last is still the last one asked.
struct TabPlace {
  std::size_t index = 0;
  bool make_current = true;
};
TabPlace tab_place(const Ruvo& tree, OpenPlace place) {
  TabPlace found{tree.repos.size(), true};
  const auto batch = tree.open_order.waiting.find(place.batch);
  if (batch == tree.open_order.waiting.end()) return found;
  for (auto later = batch->second.opened.upper_bound(place.place); later != batch->second.opened.end(); ++later) {
    found.make_current = false;
    for (std::size_t i = 0; i < found.index; ++i) {
      if (tree.repos[i].id == later->second) found.index = i;
    }
  }
  return found;
}

void note_opened(Ruvo& tree, OpenPlace place, RepoId id) {
  const auto batch = tree.open_order.waiting.find(place.batch);
  if (batch != tree.open_order.waiting.end()) batch->second.opened[place.place] = id;
}

// Where every open ends, in its turn: a failure is told (and a recent entry that is gone
// forgotten), a repository gets its tab and its draft, or its open tab is made current.
void open_in_place(Ruvo& tree, OpenResult result, OpenPlace place, TreeContext& cx);

void show_found(Ruvo& tree, Probe found, OpenPlace place, TreeContext& cx) {
  open_in_place(tree, std::move(found.repo), place, cx);
  if (!found.file) return;
  if (auto* inside = std::get_if<std::string>(&*found.file)) {
    load_file_log(tree, std::move(*inside), cx);
  } else {
    const auto& failure = std::get<OpenFailure>(*found.file);
    report_error(tree, tr(cx.app(), "tree.error.open", {{"path", failure.path.string()}, {"error", failure.error}}),
                 kFailure, cx);
  }
}

// Runs `job` off the UI thread, then `finish` with its result in its turn.
template <class Job, class Result>
ulvo_gui::Task<void> await_open(Job job, OpenPlace place, void (*finish)(Ruvo&, Result, OpenPlace, TreeContext&),
                                std::shared_ptr<bool> done, ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp cx) {
  Result result = co_await cx.background().spawn(job);
  *done = true;
  auto tree = weak.upgrade();
  if (!tree) co_return;
  auto shared = std::make_shared<Result>(std::move(result));
  tree.update(cx.app(), [&](Ruvo& state, TreeContext& tcx) {
    finish_in_order(
        state, place, [shared, finish, place](Ruvo& ruvo, TreeContext& rcx) { finish(ruvo, std::move(*shared), place, rcx); },
        tcx);
  });
}

// Starts an open's background work under a stop, which the close of its waiting tab uses. It has
// no time limit: a folder on a slow file system answers late and soundly, and its tab waits.
template <class Job, class Result>
void start_open(Ruvo& tree, fs::path path, Job work, void (*finish)(Ruvo&, Result, OpenPlace, TreeContext&),
                TreeContext& cx) {
  const OpenPlace place = take_open_place(tree, path);
  auto stop = std::make_shared<ulvo_base::RunStop>();
  tree.open_order.waiting[place.batch].stops[place.place] = stop;
  auto job = [work = std::move(work), stop, path] {
    ulvo_base::StopScope scope(stop);
    git::WaitingFor waiting(path, "rev-parse");
    return work();
  };
  auto done = std::make_shared<bool>(false);
  cx.spawn([job, place, finish, done](ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp async) {
      return await_open<decltype(job), Result>(job, place, finish, done, weak, async);
    })
      .detach();
  cx.spawn([done](ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp async) { return follow_waiting_read(done, weak, async); })
      .detach();
}

// Keeps the recent list in step with an open, on the recent lane; the list shown follows what
// was written.
void remember_opened(Ruvo& tree, const fs::path& reopen_by, TreeContext& cx) {
  auto weak = cx.weak_entity();
  tree.recent_lane.run(cx.app(), [file = tree.recent_path, reopen_by, weak]() -> recent::RecentLane::Step {
    auto written = recent::remember_recent(file, reopen_by);
    return [written = std::move(written), weak](ulvo_gui::App& app) {
      auto alive = weak.upgrade();
      if (!alive) return;
      alive.update(app, [&](Ruvo& state, TreeContext& tcx) {
        if (written) {
          state.recent = *written;
          tcx.notify();
        } else {
          report_error(state, tr(app, "tree.error.recent", {{"error", written.error().chain()}}), kFailure, tcx);
        }
      });
    };
  });
}

void forget_listed(Ruvo& tree, const fs::path& path, TreeContext& cx) {
  auto weak = cx.weak_entity();
  tree.recent_lane.run(cx.app(), [file = tree.recent_path, path, weak]() -> recent::RecentLane::Step {
    auto forgotten = recent::forget_recent(file, path);
    if (forgotten) return {};
    return [error = forgotten.error().chain(), weak](ulvo_gui::App& app) {
      if (auto alive = weak.upgrade()) {
        alive.update(app, [&](Ruvo& state, TreeContext& tcx) {
          report_error(state, tr(app, "tree.error.recent", {{"error", error}}), kFailure, tcx);
        });
      }
    };
  });
}

ulvo_gui::Task<void> await_watcher(RepoId id, repo::RepoPaths paths, ulvo_gui::WeakEntity<Ruvo> weak,
                                   ulvo_gui::AsyncApp cx) {
  watch::Refresh refresh = [weak](RepoId changed, ulvo_gui::App& app) {
    return weak.update(app, [changed](Ruvo& state, TreeContext& tcx) { refresh_repo(state, changed, tcx); });
  };
  auto started = co_await watch::watch_repo(id, paths, refresh, cx);
  auto tree = weak.upgrade();
  if (!tree) co_return;
  tree.update(cx.app(), [&](Ruvo& state, TreeContext& tcx) {
    OpenRepo* repo = find_repo(state, id);
    if (!repo) return;  // closed meanwhile: the watcher goes with the result
    if (started) {
      repo->watcher = std::move(*started);
    } else {
      report_error(state, tr(tcx.app(), "tree.error.watch", {{"error", started.error().chain()}}), kFailure, tcx);
    }
  });
}

// Follows the repository's folders; the walk runs off the UI thread and the watcher joins the
// record once it stands.
void start_watching(const repo::RepoPaths& paths, RepoId id, TreeContext& cx) {
  cx.spawn([id, paths](ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp async) {
      return await_watcher(id, paths, weak, async);
    })
      .detach();
}

}  // namespace

OpenBatchScope::OpenBatchScope(Ruvo& tree) : tree_(tree), outer_(!tree.open_order.gathering) {
  auto& order = tree.open_order;
  if (outer_) order.gathering = ++order.batches;
}

OpenBatchScope::~OpenBatchScope() {
  if (!outer_) return;
  auto& order = tree_.open_order;
  const std::uint64_t batch = *std::exchange(order.gathering, std::nullopt);
  // A batch whose ends have all run already goes now; an empty one was never made.
  auto found = order.waiting.find(batch);
  if (found != order.waiting.end() && found->second.waiting.empty()) order.waiting.erase(found);
}

void open_folder(Ruvo& tree, fs::path path, TreeContext& cx) {
  if (refuse_without_git(tree, cx)) return;
  git::GitProgram git = std::get<git::GitProgram>(tree.git);
  auto job = [git, path] { return probe(git, path); };
  start_open<decltype(job), Probe>(tree, path, std::move(job), show_found, cx);
}

void init_repo(Ruvo& tree, fs::path folder, TreeContext& cx) {
  if (refuse_without_git(tree, cx)) return;
  git::GitProgram git = std::get<git::GitProgram>(tree.git);
  auto job = [git, folder] { return init_in(git, folder); };
  start_open<decltype(job), OpenResult>(tree, folder, std::move(job), open_in_place, cx);
}

std::vector<WaitingTab> waiting_tabs(const Ruvo& tree) {
  std::vector<WaitingTab> tabs;
  for (const auto& [number, batch] : tree.open_order.waiting) {
    for (const auto& [place, path] : batch.waiting) {
      std::optional<RepoId> before;
      for (auto later = batch.opened.upper_bound(place); later != batch.opened.end() && !before; ++later) {
        if (find_repo(tree, later->second)) before = later->second;  // a closed one has no tab
      }
      tabs.push_back(WaitingTab{fmt::format("{}{}-{}", kWaitingTabPrefix, number, place), path, before});
    }
  }
  return tabs;
}

bool is_waiting_tab(std::string_view key) { return key.starts_with(kWaitingTabPrefix); }

void stop_waiting_open(Ruvo& tree, std::string_view key, TreeContext& cx) {
  for (const auto& tab : waiting_tabs(tree)) {
    if (tab.key != key) continue;
    // The key names its batch and place: "opening-{batch}-{place}".
    const std::string_view numbers = key.substr(kWaitingTabPrefix.size());
    const std::size_t dash = numbers.find('-');
    OpenPlace place;
    std::from_chars(numbers.data(), numbers.data() + dash, place.batch);
    std::from_chars(numbers.data() + dash + 1, numbers.data() + numbers.size(), place.place);
    if (!open_pending(tree, place)) return;
    if (const auto& stops = tree.open_order.waiting[place.batch].stops; stops.contains(place.place)) {
      stops.at(place.place)->stop();
    }
    ulvo_base::log::info(kLogTarget, "tree: the open of {} was stopped", tab.path.string());
    // Its end is that nothing opens; the answer of its stopped git is dropped when it comes.
    finish_in_order(tree, place, [](Ruvo&, TreeContext& rcx) { rcx.notify(); }, cx);
    return;
  }
}

namespace {

void open_in_place(Ruvo& tree, OpenResult result, OpenPlace place, TreeContext& cx) {
  if (auto* failure = std::get_if<OpenFailure>(&result)) {
    const bool listed = std::ranges::any_of(tree.recent, [&](const fs::path& entry) { return recent::same_path(entry, failure->path); });
    const std::string shown = failure->path.string();
    if (listed) {
      std::erase_if(tree.recent, [&](const fs::path& entry) { return recent::same_path(entry, failure->path); });
      forget_listed(tree, failure->path, cx);
      report_error(tree, tr(cx.app(), "tree.error.recent_gone", {{"path", shown}, {"error", failure->error}}), kFailure, cx);
    } else {
      report_error(tree, tr(cx.app(), "tree.error.open", {{"path", shown}, {"error", failure->error}}), kFailure, cx);
    }
    cx.notify();
    return;
  }
  auto paths = std::get<repo::RepoPaths>(std::move(result));
  // A work tree whose git folder is kept apart is opened again by that folder: git finds nothing
  // from the work tree itself.
  remember_opened(tree, git::kept_git_dir_for(paths.work_tree).value_or(paths.work_tree), cx);
  const TabPlace tab = tab_place(tree, place);
  for (const auto& open : tree.repos) {
    if (recent::same_path(open.paths.work_tree, paths.work_tree)) {
      note_opened(tree, place, open.id);
      if (tab.make_current) {
        switch_repo(tree, open.id, cx);
      } else {
        cx.notify();
      }
      return;
    }
  }
  const RepoId id = tree.next_repo_id++;
  start_watching(paths, id, cx);
  OpenRepo added;
  added.paths = std::move(paths);
  added.id = id;
  drafts::take_draft(tree, added);
  tree.repos.insert(tree.repos.begin() + static_cast<std::ptrdiff_t>(tab.index), std::move(added));
  note_opened(tree, place, id);
  if (tab.make_current) {
    switch_repo(tree, id, cx);
  } else {
    cx.notify();
  }
  refresh_repo(tree, id, cx);
  committing::ask_identity(tree, id, cx);
}

}  // namespace

void check_git(Ruvo& tree, git::LocatedProgram located, TreeContext& cx) {
  tree.git_checking = true;
  auto check = [located = std::move(located)] { return value_or_text(git::check_git_program(located)); };
  read_in_background(check,
                     [](Ruvo& state, ReadResult<git::GitProgram> checked, TreeContext& tcx) {
                       state.git_checking = false;
                       if (const auto* failure = std::get_if<std::string>(&checked)) {
                         ulvo_base::log::error(kLogTarget, "tree: {}", *failure);
                       }
                       state.git = std::move(checked);
                       finish_waiting_opens(state, tcx);
                       tcx.notify();
                     },
                     cx);
}

void switch_repo(Ruvo& tree, std::optional<RepoId> to, TreeContext& cx) {
  if (to == tree.current) {
    cx.notify();
    return;
  }
  // Half-filled inputs are not a draft: the leaving repository keeps what was typed before.
  if (tree.inputs->amend_reading) committing::set_amend(tree, false, cx);
  if (tree.current) {
    if (OpenRepo* leaving = find_repo(tree, *tree.current)) {
      leaving->draft->saved = CommitDraft{input_text(tree.commit_subject, cx.app()), input_text(tree.commit_body, cx.app()),
                                          std::move(tree.inputs->amend)};
      // The History search field is each tab's own, as its list's search is.
      leaving->history->search_field = hist::HistoryQuery{input_text(tree.search_input, cx.app()), tree.search_mode};
    }
  }
  tree.current = to;
  ++tree.inputs->amend_generation;
  CommitDraft next;
  if (OpenRepo* coming = to ? find_repo(tree, *to) : nullptr) next = std::exchange(coming->draft->saved, {});
  tree.inputs->amend = std::move(next.amend);
  set_input_text(tree.commit_subject, next.subject, cx.app());
  set_input_text(tree.commit_body, next.body, cx.app());
  const OpenRepo* shown = to ? find_repo(tree, *to) : nullptr;
  const hist::HistoryQuery field = shown ? shown->history->search_field : hist::HistoryQuery{};
  tree.search_mode = field.mode;
  set_input_text(tree.search_input, field.text, cx.app());
  if (tree.current) start_first_read(tree, *tree.current, cx);
  cx.notify();
}

void close_repo(Ruvo& tree, RepoId id, TreeContext& cx, DraftOnClose draft) {
  auto found = std::ranges::find_if(tree.repos, [id](const OpenRepo& repo) { return repo.id == id; });
  if (found == tree.repos.end()) return;
  // A job asked to stop holds the close back no longer: its git is ending, and its end finds no
  // repository. Jobs still waiting would be lost.
  const bool stopping = found->queue->running_job && found->queue->running_job->stop_asked;
  if ((found->queue->job_running && !stopping) || !found->queue->jobs.empty()) {
    report_error(tree, tr(cx.app(), "tree.busy"), kRefusal, cx);
    return;
  }
  if (draft == DraftOnClose::Keep) {
    if (auto kept = drafts::keep_closing_draft(tree, *found, cx.app()); !kept) {
      drafts::ask_unkept(tree, kept.error().chain(), id, cx);
      return;
    }
  }
  const std::size_t place = static_cast<std::size_t>(found - tree.repos.begin());
  const fs::path work_tree = found->paths.work_tree;
  tree.repos.erase(found);
  // Nothing is left to take what its reads would answer.
  git::stop_reads_in(work_tree);
  if (tree.shown->selected_change && tree.shown->selected_change->repo == id) {
    tree.shown->selected_change.reset();
    tree.shown->merge.reset();
  }
  if (tree.file_view->look && tree.file_view->look->repo == id) tree.file_view->look.reset();
  // A dialog of the closed repository would act on nothing, or stand over the next one.
  if (tree.ask && ask_repo(*tree.ask) == id) tree.ask.reset();
  ulvo_base::log::info(kLogTarget, "tree: closed {}", work_tree.string());
  if (tree.current == id) {
    // The draft typed in the closed repository is kept for it, not carried to the next.
    tree.current.reset();
    std::optional<RepoId> next;
    if (!tree.repos.empty()) next = tree.repos[std::min(place, tree.repos.size() - 1)].id;
    if (next) {
      switch_repo(tree, next, cx);
    } else {
      tree.inputs->amend = {};
      set_input_text(tree.commit_subject, "", cx.app());
      set_input_text(tree.commit_body, "", cx.app());
    }
  }
  cx.notify();
}

void select_ref(Ruvo& tree, std::uint8_t kind, std::string name, TreeContext& cx) {
  tree.file_view->look.reset();
  if (OpenRepo* repo = current_repo(tree)) repo->refs_state->selected_ref = SelectedRef{kind, std::move(name)};
  cx.notify();
}

}  // namespace ulvo_tree::tree
