#pragma once
// What the workspace keeps of a git run while its process lives: a repository's queued job, its
// network job and the window's one clone. The run's own thread holds the child; these records
// keep a second handle of it, so that a stop can reach it from the UI thread.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/ulvo-tree/src/git/running.h"
#include "libs/ulvo-base/process.h"
#include "libs/ulvo-gui/scheduler.h"

namespace ulvo_tree::tree {

// A queued job that runs no network command, while its git work runs: a hook may keep it
// running for ever, so once it has run for kJobShownAfter a banner shows it, with a Stop.
struct RunningJob {
  std::string command;  // git's command ("commit"); empty for a job that runs no git
  ulvo_gui::Instant started;
  std::shared_ptr<ulvo_base::RunStop> stop;
  bool stop_asked = false;
};
inline constexpr std::chrono::seconds kJobShownAfter{2};

// A repository's network job (fetch, pull, push, submodule update) while git runs.
struct RemoteRun {
  std::string name;      // the job's first argument; empty without arguments
  std::string progress;  // the last progress line; empty until one arrives
  std::shared_ptr<running::RunHandle> run;
  // Set before the stop signals git, so that the end of the run tells a stop from a failure.
  bool stop_asked = false;
};

// The clone in progress.
struct CloneRun {
  std::filesystem::path target;  // as chosen in the folder panel
  std::string progress;
  std::shared_ptr<running::RunHandle> run;
  bool stop_asked = false;
};

}  // namespace ulvo_tree::tree
