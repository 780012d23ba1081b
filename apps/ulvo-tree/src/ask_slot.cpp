/*
 * Tests the one dialog slot once: an empty slot takes the ask by move, a filled one is left
 * untouched, and `cx.notify()` runs on each path.
 */
#include "apps/ulvo-tree/src/ask_slot.h"

#include <utility>

#include <fmt/format.h>

#include "libs/ulvo-base/log.h"

namespace ulvo_tree::tree {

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

}  // namespace ulvo_tree::tree
