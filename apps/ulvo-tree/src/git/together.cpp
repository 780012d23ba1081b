#include "apps/ulvo-tree/src/git/together.h"

#include <system_error>
#include <thread>
#include <vector>

namespace ulvo_tree::git {

void run_together(std::span<const std::function<void()>> tasks) {
  if (tasks.empty()) return;
  std::vector<std::jthread> others;
  others.reserve(tasks.size() - 1);
  for (const auto& task : tasks.subspan(1)) {
    try {
      others.emplace_back(task);
    } catch (const std::system_error&) {
      task();  // no thread to be had: the task still runs, only not alongside the others
    }
  }
  tasks.front()();
}

}  // namespace ulvo_tree::git
