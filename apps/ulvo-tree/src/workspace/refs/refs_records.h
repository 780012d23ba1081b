#pragma once
// A repository's refs: the last listing read, as the Branches tab, the refs pane and the dialogs
// read it, the ref the refs pane shows, and the tab's rows made from the listing.
//
//   const auto* refs = std::get_if<std::vector<hist::RefEntry>>(&repo.refs_state->refs);

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/ulvo-tree/src/git/hist.h"
#include "apps/ulvo-tree/src/workspace/read_state.h"

namespace ulvo_tree::tree {

struct RefRows;

// The ref shown by the refs pane.
struct SelectedRef {
  std::uint8_t kind = 0;  // as the Branches tab gives it
  std::string name;
};

struct RefsState {
  ReadState<std::vector<hist::RefEntry>> refs;
  std::uint64_t refs_generation = 0;  // numbers the ref reads: only the newest one's answer is stored
  std::optional<SelectedRef> selected_ref;
  // The Branches tab's rows, made when first drawn from a new listing.
  mutable std::shared_ptr<const RefRows> ref_rows;
};

}  // namespace ulvo_tree::tree
