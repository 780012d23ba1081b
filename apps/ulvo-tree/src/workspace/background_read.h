#pragma once
// A read off the UI thread whose result comes back into the workspace: `job` runs on the
// background executor with its own copies, and `end(tree, result, cx)` runs in an update of the
// workspace, unless the workspace is gone by then.

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "apps/ulvo-tree/src/git/read_result.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_tree::tree {

// A read's result as the UI thread keeps it: the value, or the failure's text.
template <class T>
ReadResult<T> value_or_text(ulvo_base::Result<T> read) {
  if (!read) return read.error().chain();
  return std::move(read).value();
}

// How long a read waits before its repository says which git run it waits for, with a Stop.
inline constexpr std::chrono::seconds kReadShownAfter{2};

// Repaints the workspace once a read has waited kReadShownAfter, and every second after, for as
// long as it waits (`done` is set when its answer came), so that the waiting shows and counts.
ulvo_gui::Task<void> follow_waiting_read(std::shared_ptr<const bool> done, ulvo_gui::WeakEntity<Ruvo> weak,
                                         ulvo_gui::AsyncApp cx);

template <class Job, class End>
ulvo_gui::Task<void> await_read(Job job, End end, std::shared_ptr<bool> done, ulvo_gui::WeakEntity<Ruvo> weak,
                                ulvo_gui::AsyncApp cx) {
  auto result = co_await cx.background().spawn(job);
  *done = true;
  auto tree = weak.upgrade();
  if (!tree) co_return;
  tree.update(cx.app(), [&](Ruvo& state, TreeContext& tcx) { end(state, std::move(result), tcx); });
}

template <class Job, class End>
void read_in_background(Job job, End end, TreeContext& cx) {
  auto done = std::make_shared<bool>(false);
  cx.spawn([job = std::move(job), end = std::move(end), done](ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp async) {
      return await_read(job, end, done, weak, async);
    })
      .detach();
  cx.spawn([done](ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp async) {
      return follow_waiting_read(done, weak, async);
    })
      .detach();
}

}  // namespace ulvo_tree::tree
