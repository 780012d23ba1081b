#include "apps/ulvo-tree/src/workspace/queue.h"

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/git/committing.h"
#include "apps/ulvo-tree/src/git/work.h"
#include "apps/ulvo-tree/src/workspace/job_records.h"
#include "apps/ulvo-tree/src/workspace/network/remote_run.h"
#include "apps/ulvo-tree/src/workspace/refresh.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/process.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::work {

namespace fs = std::filesystem;
using job::Job;
using tree::AfterJob;
using tree::QueuedJob;
using ulvo_ui::i18n::tr;
using tree::OpenRepo;
using tree::RunningJob;
using tree::Ruvo;
using tree::TreeContext;
using tree::kFailure;
using tree::kJobShownAfter;
using tree::kNotice;
using tree::kRefusal;
using tree::kWorkLogTarget;

namespace {

template <class Kind, class... Kinds>
constexpr bool is_one_of = (std::is_same_v<Kind, Kinds> || ...);

// What the background run hands back: the job with its outcome.
struct Finished {
  Job job;
  work::JobOutcome outcome;
};

// The end of a job that the user stopped: "Stopped", and none of what a failure brings (its
// dialog, the dropping of the jobs behind it), so the jobs behind it run.
void finish_stopped_job(Ruvo& tree, OpenRepo& repo, TreeContext& cx) {
  const RepoId id = repo.id;
  repo.queue->job_running = false;
  repo.queue->running_after = {};
  report_error(tree, tr(cx.app(), "tree.net.stopped"), kNotice, cx);
  refresh_repo(tree, id, cx);
  run_next_job(tree, id, cx);
}

void tell_stash_kept(Ruvo& tree, OpenRepo& repo, const job::StashJob& stash, std::vector<std::string> files,
                     TreeContext& cx);

void finish_queued_job(Ruvo& tree, RepoId id, Finished finished, TreeContext& cx) {
  OpenRepo* repo = find_repo(tree, id);
  if (!repo) return;
  // A stop that came after git had done its work changes nothing: the job ends as it went.
  const bool stopped = repo->queue->running_job && repo->queue->running_job->stop_asked && finished.outcome.error;
  repo->queue->running_job.reset();
  if (stopped) {
    finish_stopped_job(tree, *repo, cx);
    return;
  }
  if (!finished.outcome.stash_conflicts.empty()) {
    tell_stash_kept(tree, *repo, std::get<job::StashJob>(finished.job), std::move(finished.outcome.stash_conflicts), cx);
    finished.outcome.error.reset();
  }
  finish_job(tree, id, finished.job, std::move(finished.outcome.error), finished.outcome.conflicts, cx);
}

ulvo_gui::Task<void> await_job(git::GitProgram git, fs::path work_tree, Job job, std::shared_ptr<ulvo_base::RunStop> stop,
                               RepoId id, ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp cx) {
  auto run = [git, work_tree, job, stop]() {
    // Every git the job runs is under its stop, so that a hook that never ends can be ended.
    ulvo_base::StopScope scope(stop);
    return Finished{job, work::run_queued_job(git, work_tree, job)};
  };
  Finished finished = co_await cx.background().spawn(run);
  if (auto tree = weak.upgrade()) {
    tree.update(cx.app(), [&](Ruvo& state, TreeContext& tcx) { finish_queued_job(state, id, std::move(finished), tcx); });
  }
}

// Repaints the repository once its job has run for kJobShownAfter, and every second after, so
// that its banner shows and counts, for as long as that same job runs.
ulvo_gui::Task<void> follow_running_job(RepoId id, std::weak_ptr<ulvo_base::RunStop> job, ulvo_gui::WeakEntity<Ruvo> weak,
                                        ulvo_gui::AsyncApp cx) {
  co_await cx.foreground().timer(kJobShownAfter);
  for (;;) {
    bool runs = false;
    (void)weak.update(cx.app(), [&](Ruvo& state, TreeContext& tcx) {
      const OpenRepo* repo = find_repo(state, id);
      const auto stop = job.lock();
      runs = stop && repo && repo->queue->running_job && repo->queue->running_job->stop == stop;
      if (runs) tcx.notify();
    });
    if (!runs) co_return;
    co_await cx.foreground().timer(std::chrono::seconds(1));
  }
}

// The git command a job runs, as its banner names it; empty for a job that runs no git.
std::string job_command(const Job& job) { return git::command_name(work::job_argv(job, true)); }

// The first line of git's text that says something: what a toast has room for.
std::string first_line(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = ulvo_base::trim_unicode_whitespace(text.substr(0, end));
    if (!line.empty()) return std::string(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return {};
}

// The jobs a Retry runs: the failed one, and the identity's other key that was dropped behind it.
std::vector<QueuedJob> retried_jobs(const QueuedJob& failed, const std::deque<QueuedJob>& dropped) {
  std::vector<QueuedJob> jobs{failed};
  if (!std::holds_alternative<job::IdentityJob>(failed.job)) return jobs;
  for (const QueuedJob& next : dropped) {
    if (!std::holds_alternative<job::IdentityJob>(next.job)) break;
    jobs.push_back(next);
  }
  return jobs;
}

ulvo_components::feedback::toast::ToastAction retry_action(RepoId id, std::vector<QueuedJob> jobs, TreeContext& cx) {
  auto weak = cx.weak_entity();
  return ulvo_components::feedback::toast::ToastAction{
      tr(cx.app(), "tree.locked.retry"),
      ulvo_components::feedback::toast::callback([weak, id, jobs = std::move(jobs)](ulvo_gui::Window&, ulvo_gui::App& app) {
        with_tree(weak, app, [&](Ruvo& state, TreeContext& tcx) {
          for (const QueuedJob& queued : jobs) enqueue_job(state, id, queued.job, tcx, queued.after);
        });
      })};
}

// A failure never replaces a dialog that stands (a form may hold typed text): it comes as an
// error toast with git's first line then.
void show_failed(Ruvo& tree, std::string title, std::string message, TreeContext& cx, bool offers_identity = false) {
  if (tree.ask) {
    report_error(tree, fmt::format("{}: {}", title, first_line(message)), kFailure, cx);
    return;
  }
  tree.ask = asks::Ask(asks::Failed{std::move(title), std::move(message), offers_identity});
  cx.notify();
}

// A pop that stopped on conflicts did its work: the files without a conflict changed, the stash
// is kept. It is told so, not as a failure, and the stash is remembered for its drop.
void tell_stash_kept(Ruvo& tree, OpenRepo& repo, const job::StashJob& stash, std::vector<std::string> files,
                     TreeContext& cx) {
  const std::string name = fmt::format("stash@{{{}}}", stash.index);
  const std::size_t count = files.size();
  ulvo_base::log::info(kWorkLogTarget, "tree: {} applied with {} files in conflict; git keeps it", name, count);
  repo.queue->kept_stash = tree::KeptStash{stash, std::move(files)};
  show_failed(tree, tr(cx.app(), "tree.stash.conflicts.title"),
              ulvo_ui::i18n::tr_count(cx.app(), "tree.stash.conflicts", count, {{"name", name}, {"n", std::to_string(count)}}),
              cx);
}

// A job that refused, running nothing: told under a title of its own, not as git's failure.
void report_refusal(Ruvo& tree, bool as_dialog, const std::string& text, TreeContext& cx) {
  const std::string title = tr(cx.app(), "tree.op.refused");
  if (as_dialog) {
    ulvo_base::log::info(kWorkLogTarget, "tree: refused, nothing was run: {}", text);
    show_failed(tree, title, text, cx);
  } else {
    report_error(tree, fmt::format("{}: {}", title, text), kRefusal, cx);
  }
}

void report_failure(Ruvo& tree, RepoId id, const QueuedJob& failed, const std::string& text, bool conflicts, bool refused,
                    const std::deque<QueuedJob>& dropped, TreeContext& cx) {
  const Job& job = failed.job;
  if (is_lock_failure(text)) {
    std::vector<QueuedJob> jobs = retried_jobs(failed, dropped);
    if (tree.ask) {
      report_error(tree, fmt::format("{}: {}", tr(cx.app(), "tree.locked.title"), first_line(text)), kFailure, cx,
                   retry_action(id, std::move(jobs), cx));
      return;
    }
    tree.ask = asks::Ask(asks::Locked{failed, text, id, std::vector<QueuedJob>(jobs.begin() + 1, jobs.end())});
    cx.notify();
    return;
  }
  std::visit(
      [&]<class Kind>(const Kind&) {
        if constexpr (is_one_of<Kind, job::GitJob, job::RemoteJob, job::ResetKeepJob, job::CleanJob, job::StashJob>) {
          if (conflicts) {
            report_error(tree, tr(cx.app(), "tree.op.stopped"), kRefusal, cx);
          } else if (refused) {
            report_refusal(tree, true, text, cx);
          } else {
            show_failed(tree, tr(cx.app(), "tree.op.failed"), text, cx);
          }
        } else if constexpr (std::is_same_v<Kind, job::CommitJob>) {
          show_failed(tree, tr(cx.app(), "tree.commit.failed"), text, cx, committing::refused_for_identity(text));
        } else if constexpr (std::is_same_v<Kind, job::SaveFileJob>) {
          report_error(tree, tr(cx.app(), "tree.error.save", {{"error", text}}), kFailure, cx);
        } else if constexpr (std::is_same_v<Kind, job::IdentityJob>) {
          // The identity's keys go together: Retry writes the one that failed and the one dropped.
          report_error(tree, tr(cx.app(), "tree.error.write", {{"error", text}}), kFailure, cx,
                       retry_action(id, retried_jobs(failed, dropped), cx));
        } else {
          // Every other kind is named here, so that a new one must choose how its failure shows.
          static_assert(is_one_of<Kind, job::StageJob, job::UnstageJob, job::DiscardJob, job::StageAllJob,
                                  job::UnstageAllJob, job::ApplyPatchJob>);
          if (refused) {
            report_refusal(tree, false, text, cx);
          } else {
            report_error(tree, tr(cx.app(), "tree.error.write", {{"error", text}}), kFailure, cx);
          }
        }
      },
      job);
}

}  // namespace

bool is_lock_failure(std::string_view text) {
  return text.find("File exists") != std::string_view::npos &&
         (text.find(".lock") != std::string_view::npos || text.find("could not lock") != std::string_view::npos);
}

void enqueue_job(Ruvo& tree, RepoId id, Job job, TreeContext& cx, AfterJob after) {
  OpenRepo* repo = find_repo(tree, id);
  if (!repo) return;
  repo->queue->jobs.push_back(QueuedJob{std::move(job), std::move(after)});
  run_next_job(tree, id, cx);
}

void run_next_job(Ruvo& tree, RepoId id, TreeContext& cx) {
  const git::GitProgram* git = git_program(tree);
  if (!git) return;
  OpenRepo* repo = find_repo(tree, id);
  if (!repo || repo->queue->job_running || repo->queue->jobs.empty()) return;
  Job next = std::move(repo->queue->jobs.front().job);
  repo->queue->running_after = std::move(repo->queue->jobs.front().after);
  repo->queue->jobs.pop_front();
  repo->queue->job_running = true;
  // A network job runs with progress lines and a stop, on a thread of its own.
  if (auto* remote = std::get_if<job::RemoteJob>(&next)) {
    network::start_remote_run(tree, id, std::move(*remote), cx);
    return;
  }
  auto stop = std::make_shared<ulvo_base::RunStop>();
  repo->queue->running_job = RunningJob{job_command(next), cx.app().now(), stop};
  cx.spawn([git = *git, work_tree = repo->paths.work_tree, next = std::move(next), stop, id](
               ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp async) {
      return await_job(git, work_tree, next, stop, id, weak, async);
    })
      .detach();
  cx.spawn([id, job = std::weak_ptr<ulvo_base::RunStop>(stop)](ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp async) {
      return follow_running_job(id, job, weak, async);
    })
      .detach();
}

void offer_kept_stash_drop(Ruvo& tree, RepoId id, TreeContext& cx) {
  OpenRepo* repo = find_repo(tree, id);
  const auto* listed = repo ? std::get_if<status::WorkStatus>(&repo->status) : nullptr;
  if (!listed || !repo->queue->kept_stash) return;
  const tree::KeptStash& kept = *repo->queue->kept_stash;
  for (const auto& entry : listed->entries) {
    if (!std::holds_alternative<status::Conflicted>(entry.kind)) continue;
    if (std::find(kept.files.begin(), kept.files.end(), entry.path) != kept.files.end()) return;
  }
  // The drop checks that the entry is still the one kept, as a drop from its row does.
  const job::StashJob drop{kept.stash.index, "drop", kept.stash.oid};
  const std::string name = fmt::format("stash@{{{}}}", drop.index);
  repo->queue->kept_stash.reset();
  auto weak = cx.weak_entity();
  report_error(tree, tr(cx.app(), "tree.stash.conflicts.resolved", {{"name", name}}), kNotice, cx,
               ulvo_components::feedback::toast::ToastAction{
                   tr(cx.app(), "tree.stash.conflicts.drop"),
                   ulvo_components::feedback::toast::callback([weak, id, drop](ulvo_gui::Window&, ulvo_gui::App& app) {
                     with_tree(weak, app, [&](Ruvo& state, TreeContext& tcx) { enqueue_job(state, id, drop, tcx); });
                   })});
}

void stop_job(Ruvo& tree, RepoId id, TreeContext& cx) {
  OpenRepo* repo = find_repo(tree, id);
  if (!repo || !repo->queue->running_job || repo->queue->running_job->stop_asked) return;
  repo->queue->running_job->stop_asked = true;
  ulvo_base::log::info(kWorkLogTarget, "tree: git {} in {} asked to stop", repo->queue->running_job->command,
                       repo->paths.work_tree.string());
  repo->queue->running_job->stop->stop();
  cx.notify();
}

void finish_job(Ruvo& tree, RepoId id, const Job& job, std::optional<ulvo_base::Error> error, bool stopped_on_conflicts,
                TreeContext& cx) {
  OpenRepo* repo = find_repo(tree, id);
  if (!repo) return;
  repo->queue->job_running = false;
  AfterJob after = std::exchange(repo->queue->running_after, {});
  if (error) {
    const std::deque<QueuedJob> dropped = std::exchange(repo->queue->jobs, {});
    report_failure(tree, id, QueuedJob{job, std::move(after)}, error->chain(), stopped_on_conflicts,
                   git::is_refusal(*error), dropped, cx);
  } else if (after) {
    after(tree, id, cx);
  }
  refresh_repo(tree, id, cx);
  run_next_job(tree, id, cx);
}

}  // namespace ulvo_tree::work
