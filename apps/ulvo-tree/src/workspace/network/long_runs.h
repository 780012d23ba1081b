#pragma once
// The UI side of a long git run (a network job or the clone): the thread that collects the run
// and the foreground task that brings each progress line and then the outcome back to the
// workspace, one update per line. The task ends quietly once the workspace is gone; the thread
// lives until git has ended and its outcome was sent (a send nobody receives is dropped).

#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/git/running.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "libs/ulvo-base/channel.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_tree::tree {

// What the workspace does with a run's lines and its end, each inside an update of it.
template <class Outcome>
struct RunSteps {
  std::function<void(Ruvo&, std::string, TreeContext&)> on_line;
  std::function<void(Ruvo&, Outcome, TreeContext&)> on_end;
  Outcome missing;  // the end when the thread went away without sending one
};

template <class Outcome>
ulvo_gui::Task<void> follow_run(ulvo_base::Receiver<std::string> lines, ulvo_base::Receiver<Outcome> ended,
                                RunSteps<Outcome> steps, ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp cx) {
  for (;;) {
    std::optional<std::string> line = co_await cx.foreground().receive(lines);
    if (!line) break;
    auto tree = weak.upgrade();
    if (!tree) co_return;
    tree.update(cx.app(), [&](Ruvo& state, TreeContext& tcx) { steps.on_line(state, std::move(*line), tcx); });
  }
  std::optional<Outcome> outcome = co_await cx.foreground().receive(ended);
  auto tree = weak.upgrade();
  if (!tree) co_return;
  tree.update(cx.app(), [&](Ruvo& state, TreeContext& tcx) {
    steps.on_end(state, outcome ? std::move(*outcome) : std::move(steps.missing), tcx);
  });
}

// Starts `body(lines, outcome)` on a thread of its own and follows it with `steps`. Answers the
// failure to start the thread; then nothing was started, and the run `body` held was dropped.
template <class Outcome, class Body>
ulvo_base::Status follow_long_run(Body body, RunSteps<Outcome> steps, TreeContext& cx) {
  auto [line_sender, lines] = ulvo_base::unbounded_channel<std::string>();
  auto [outcome_sender, outcome] = ulvo_base::oneshot_channel<Outcome>();
  try {
    std::thread(std::move(body), std::move(line_sender), std::move(outcome_sender)).detach();
  } catch (const std::system_error& error) {
    return ulvo_base::Error(ulvo_base::ErrorKind::Other, fmt::format("the run's thread did not start: {}", error.what()));
  }
  cx.spawn([lines = std::move(lines), outcome = std::move(outcome), steps = std::move(steps)](
               ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp async) mutable {
      return follow_run<Outcome>(std::move(lines), std::move(outcome), std::move(steps), weak, async);
    })
      .detach();
  return {};
}

}  // namespace ulvo_tree::tree
