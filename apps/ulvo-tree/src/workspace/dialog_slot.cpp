/*
 * Both ways into the slot write `tree.ask` and then notify, so what happens to a standing dialog
 * depends on which one a caller picks; confirm_job takes the replacing one.
 */
#include "apps/ulvo-tree/src/workspace/dialog_slot.h"

#include <utility>

#include <fmt/format.h>

#include "libs/ulvo-base/log.h"

namespace ulvo_tree::asks {

using tree::kFailure;
using tree::report_error;
using tree::Ruvo;
using tree::TreeContext;

void show_ask(Ruvo& tree, asks::Ask ask, TreeContext& cx) {
  if (!tree.ask) {
    tree.ask = std::move(ask);
  } else if (const auto* failed = std::get_if<asks::Failed>(&ask)) {
    report_error(tree, fmt::format("{}: {}", failed->title, failed->message), kFailure, cx);
  } else {
    ulvo_base::log::info(kAsksLogTarget, "tree: a later dialog stands; read dropped");
  }
  cx.notify();
}

void open_ask(Ruvo& tree, asks::Ask ask, TreeContext& cx) {
  tree.ask = std::move(ask);
  cx.notify();
}

void confirm_job(Ruvo& tree, job::Job job, std::string title, std::string message, std::string go, TreeContext& cx) {
  if (!tree.current) return;
  // The current repository's id is stored beside the job, so switching tabs while the question
  // stands leaves the job's target unchanged.
  open_ask(tree, asks::Ask(asks::Confirm{std::move(job), std::move(title), std::move(message), std::move(go), *tree.current}),
           cx);
}

}  // namespace ulvo_tree::asks
