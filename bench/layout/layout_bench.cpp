// The flex layout engine on a list of 1,000 rows (5,000 nodes: each row holds an icon, a label, and
// a box with a second text), 800 px wide in a scrolling column: laid out from scratch, then again
// after one label changed (the frame rebuilt as the element code does, and the engine alone).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "libs/ulvo-gui/layout/tree.h"
#include "tests/support/timing.h"

namespace {

using ulvo_test::median;

using namespace ulvo_gui::layout;
using Clock = std::chrono::steady_clock;

constexpr int rows = 1000;
constexpr float char_width = 7;
constexpr float line_height = 16;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A text leaf's words, measured once, as a text system's shaping cache would give them.
struct Text {
  std::vector<float> words;
  std::uint64_t stamp = 0;

  void set(const std::string& content, std::uint64_t version) {
    words.clear();
    std::size_t start = 0;
    while (start < content.size()) {
      std::size_t end = content.find(' ', start);
      if (end == std::string::npos) end = content.size();
      if (end > start) words.push_back(static_cast<float>(end - start) * char_width);
      start = end + 1;
    }
    stamp = version;
  }

  Size measure(const MeasureRequest& request) const {
    float limit = request.known_width ? *request.known_width
                  : request.available_width.is_definite() ? request.available_width.value
                  : request.available_width.kind == AvailableSpace::Kind::MinContent ? 0
                                                                                      : 1e30f;
    float widest = 0, line = -1;
    int lines = 1;
    for (float word : words) {
      float with = line < 0 ? word : line + char_width + word;
      if (line >= 0 && with > limit) {
        widest = std::max(widest, line);
        line = word;
        ++lines;
      } else {
        line = with;
      }
    }
    widest = std::max(widest, line);
    return {request.known_width.value_or(widest), static_cast<float>(lines) * line_height};
  }
};

struct Model {
  std::vector<Text> labels, metas;

  Model() : labels(rows), metas(rows) {
    for (int i = 0; i < rows; ++i) {
      labels[i].set(fmt::format("src/module_{}/file_{}.cpp: a commit message of some length number {}", i % 37, i, i), 1);
      metas[i].set(fmt::format("{} minutes ago", i % 60), 1);
    }
  }
};

// One frame of the element code: every node requested again, children first. marked gets the
// label of one row, for marking dirty.
NodeId build(LayoutTree& tree, const Model& model, NodeId* marked = nullptr) {
  static const Style row_style{.padding = {px(2), rems(0.5f), px(2), rems(0.5f)},
                               .gap = {rems(0.5f), px(0)},
                               .align_items = AlignItems::Center};
  static const Style icon_style{.size = {px(16), px(16)}, .flex_shrink = 0};
  static const Style label_style{.min_size = {px(0), auto_length()}, .flex_grow = 1, .flex_shrink = 1};
  static const Style meta_style{.gap = {px(4), px(0)}, .flex_shrink = 0};
  static const Style list_style{.size = {percent(100), percent(100)},
                                .flex_direction = FlexDirection::Column,
                                .overflow = {Overflow::Visible, Overflow::Scroll}};
  std::vector<NodeId> row_ids;
  row_ids.reserve(rows);
  for (int i = 0; i < rows; ++i) {
    NodeKey row_key = child_key(1, static_cast<std::uint64_t>(i));
    NodeId icon = tree.request_layout(child_key(row_key, 0), icon_style, {});
    const Text* label = &model.labels[i];
    NodeId label_id = tree.request_measured_layout(
        child_key(row_key, 1), label_style, [label](const MeasureRequest& r) { return label->measure(r); }, label->stamp);
    if (marked && i == rows / 3) *marked = label_id;
    const Text* meta = &model.metas[i];
    NodeId meta_text = tree.request_measured_layout(
        child_key(row_key, 2), {}, [meta](const MeasureRequest& r) { return meta->measure(r); }, meta->stamp);
    NodeId meta_box = tree.request_layout(child_key(row_key, 3), meta_style, std::span<const NodeId>(&meta_text, 1));
    NodeId children[] = {icon, label_id, meta_box};
    row_ids.push_back(tree.request_layout(row_key, row_style, children));
  }
  return tree.request_layout(1, list_style, row_ids);
}

const Dimensions<AvailableSpace> window{AvailableSpace::definite(800), AvailableSpace::definite(600)};

}  // namespace

int main() {
  Model model;
  constexpr int runs = 51;
  std::vector<double> scratch_total, scratch_compute, change_frame, change_compute, dirty_compute, idle_frame;
  std::size_t nodes = 0;
  for (int run = 0; run < runs; ++run) {
    LayoutTree tree;
    auto start = Clock::now();
    NodeId root = build(tree, model);
    auto built = Clock::now();
    tree.compute_layout(root, window);
    scratch_total.push_back(ms_since(start));
    scratch_compute.push_back(ms_since(built));
    nodes = tree.node_count();
    tree.finish_frame();

    // An idle frame: everything requested again, nothing changed.
    start = Clock::now();
    root = build(tree, model);
    tree.compute_layout(root, window);
    idle_frame.push_back(ms_since(start));
    tree.finish_frame();

    // One label changes its text (and so its height and the place of every row below it): a full
    // frame rebuilt by the element code.
    Text& changed = model.labels[rows / 2];
    changed.set(run % 2 ? "short"
                        : "a much longer text that will wrap onto a second line of the row because it does not "
                          "fit in the width the row gives it",
                changed.stamp + 1);
    NodeId marked;
    start = Clock::now();
    root = build(tree, model, &marked);
    built = Clock::now();
    tree.compute_layout(root, window);
    change_frame.push_back(ms_since(start));
    change_compute.push_back(ms_since(built));

    // The engine alone: one leaf marked dirty, the tree laid out again.
    start = Clock::now();
    tree.mark_dirty(marked);
    tree.compute_layout(root, window);
    dirty_compute.push_back(ms_since(start));
    tree.finish_frame();
  }
  std::printf("layout of %zu nodes (median of %d runs)\n", nodes, runs);
  std::printf("  from scratch:          %.3f ms layout (%.3f ms with creating the nodes)   goal: under 2 ms\n",
              median(scratch_compute), median(scratch_total));
  std::printf("  after one change:      %.3f ms layout (%.3f ms with the frame's requests)   goal: under 0.2 ms\n",
              median(change_compute), median(change_frame));
  std::printf("  one leaf marked dirty: %.3f ms layout\n", median(dirty_compute));
  std::printf("  unchanged frame:       %.3f ms (requests and layout)\n", median(idle_frame));
  return 0;
}
