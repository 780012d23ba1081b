#pragma once
// A read off the UI thread whose result comes back into the workspace: `job` runs on the
// background executor with its own copies, and `end(tree, result, cx)` runs in an update of the
// workspace, unless the workspace is gone by then.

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

template <class Job, class End>
ulvo_gui::Task<void> await_read(Job job, End end, ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp cx) {
  auto result = co_await cx.background().spawn(job);
  auto tree = weak.upgrade();
  if (!tree) co_return;
  tree.update(cx.app(), [&](Ruvo& state, TreeContext& tcx) { end(state, std::move(result), tcx); });
}

template <class Job, class End>
void read_in_background(Job job, End end, TreeContext& cx) {
  cx.spawn([job = std::move(job), end = std::move(end)](ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp async) {
      return await_read(job, end, weak, async);
    })
      .detach();
}

}  // namespace ulvo_tree::tree
