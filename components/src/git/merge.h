#pragma once
// The three-way merge view: a conflicted file as three aligned columns (ours, base, theirs),
// chunk by chunk, with a header and three take buttons above every conflict block. It never
// edits text: a take button only reports the conflict's index and the side to the owner, who
// resolves the block in its result and hands the choice back on the next render.
//
//   ThreeWayMerge("tree-merge-a.txt", chunks, {"Current", "Base", "Incoming"}).taken(choices).on_take(take)

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "components/src/component.h"
#include "components/src/git/merging.h"

namespace ulvo_components::git::merge {

using merging::ConflictChoice;
using merging::MergeChunk;
using merging::MergeChunkKind;

// A taken list's entry for a conflict that took no side.
inline constexpr std::uint8_t kNotTaken = 3;

// The view's rows: the header of conflict `conflict` (0-based), or one line of each side.
struct MergeHeader {
  std::size_t conflict = 0;
  bool operator==(const MergeHeader&) const = default;
};
struct MergeLine {
  std::optional<std::string> ours, base, theirs;  // without line endings; none past a side's end
  MergeChunkKind kind = MergeChunkKind::Unchanged;
  bool operator==(const MergeLine&) const = default;
};
using MergeRow = std::variant<MergeHeader, MergeLine>;

// The rows of the chunks in order: a header before each conflict, then as many lines as its
// longest side has.
std::vector<MergeRow> merge_rows(const std::vector<MergeChunk>& chunks);

using TakeFn = std::shared_ptr<const std::function<void(std::size_t conflict, ConflictChoice choice, ulvo_gui::Window&,
                                                        ulvo_gui::App&)>>;

class ThreeWayMerge : public component::Component<ThreeWayMerge> {
 public:
  ThreeWayMerge(ulvo_gui::ElementId id, std::shared_ptr<const std::vector<MergeChunk>> chunks,
                std::array<std::string, 3> labels)
      : view_id_(id), chunks_(std::move(chunks)), labels_(std::move(labels)) {}

  // Per conflict, in conflict order: the choice taken (0, 1, 2) or 3; missing entries count as 3.
  ThreeWayMerge taken(std::vector<std::uint8_t> taken) && {
    taken_ = std::move(taken);
    return std::move(*this);
  }
  ThreeWayMerge on_take(TakeFn fn) && {
    on_take_ = std::move(fn);
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId view_id_;
  std::shared_ptr<const std::vector<MergeChunk>> chunks_;
  std::array<std::string, 3> labels_;
  std::vector<std::uint8_t> taken_;
  TakeFn on_take_;
};

}  // namespace ulvo_components::git::merge
