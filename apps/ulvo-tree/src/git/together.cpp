#include "apps/ulvo-tree/src/git/together.h"

#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "libs/ulvo-base/process.h"

namespace ulvo_tree::git {

void run_together(std::span<const std::function<void()>> tasks) {
  if (tasks.empty()) return;
  std::vector<std::jthread> others;
  others.reserve(tasks.size() - 1);
  // The runs of each thread answer to the stop of the work that asked for them, as the first's do.
  const std::shared_ptr<ulvo_base::RunStop> stop = ulvo_base::current_run_stop();
  for (const auto& task : tasks.subspan(1)) {
    try {
      others.emplace_back([&task, stop] {
        ulvo_base::StopScope scope(stop);
        task();
      });
    } catch (const std::system_error&) {
      task();  // no thread to be had: the task still runs, only not alongside the others
    }
  }
  tasks.front()();
}

}  // namespace ulvo_tree::git
