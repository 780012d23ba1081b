#include "libs/ulvo-gui/task.h"

#include <unordered_map>

namespace ulvo_gui::task_detail {

namespace {

// Tasks run only on the UI thread, and a thread runs one app at a time.
std::unordered_map<TaskControl*, std::weak_ptr<TaskControl>>& detached_tasks() {
  thread_local std::unordered_map<TaskControl*, std::weak_ptr<TaskControl>> tasks;
  return tasks;
}

}  // namespace

void register_detached(const std::shared_ptr<TaskControl>& control) {
  detached_tasks().emplace(control.get(), control);
}

void unregister_detached(TaskControl* control) { detached_tasks().erase(control); }

void destroy_detached_tasks() {
  auto& tasks = detached_tasks();
  // Destroying one frame can end others (through the handles it owned), so start over each time.
  for (bool destroyed = true; destroyed;) {
    destroyed = false;
    for (auto& [raw, weak] : tasks) {
      auto control = weak.lock();
      if (control && control->frame && !control->running) {
        control->frame.destroy();  // unregisters itself
        destroyed = true;
        break;
      }
    }
  }
}

}  // namespace ulvo_gui::task_detail
