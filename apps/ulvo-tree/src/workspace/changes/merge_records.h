#pragma once
// A repository's merge results of conflicted files: the unsaved ones set aside while another
// change is shown, the ones saved from the conflict view, and the unsaved ones kept from an
// earlier tab of its work tree.
//
//   repo.merges->kept_merges.insert_or_assign(path, KeptMerge{std::move(merge), result});

#include <map>
#include <set>
#include <string>

#include "apps/ulvo-tree/src/git/conflict.h"
#include "apps/ulvo-tree/src/workspace/drafts_file.h"

namespace ulvo_tree::tree {

// A conflicted file's merge result set aside, unsaved, while another change is shown: the state
// of its merge and the result editor's text.
struct KeptMerge {
  conflict::MergeState merge;
  std::string result;
};

struct MergeResults {
  // Unsaved merge results of conflicted files, by path, for as long as the tab stands: showing
  // the file again takes its result back. A file resolved outside keeps its entry, for when it
  // conflicts again.
  std::map<std::string, KeptMerge> kept_merges;
  // Conflicted files whose merge result was saved from the conflict view: taking a whole side
  // over one would overwrite the saved result, so it asks first.
  std::set<std::string> saved_merges;
  // Unsaved merge results kept from an earlier tab of this work tree, by path: each waits for its
  // file's first read, which takes it back or drops it.
  std::map<std::string, drafts::StoredMerge> stored_merges;
};

}  // namespace ulvo_tree::tree
