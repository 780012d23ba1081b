#pragma once
// The calls the workspace makes into the areas above it (the shown change, the kept merge
// results, History, the commit details, the conflict view, the refs, the file view): the window
// points each at its area's function when it builds the workspace (`install_area_calls`), so the
// workspace reaches them without naming them, and its library needs nothing of the views'.
//
//   tree.calls.load_change_view(tree, cx);   // the refresh's read of the shown change

#include <map>
#include <string>

#include "apps/ulvo-tree/src/git/diff.h"
#include "apps/ulvo-tree/src/git/job.h"
#include "apps/ulvo-tree/src/git/repo_id.h"
#include "apps/ulvo-tree/src/workspace/drafts.h"
#include "libs/ulvo-gui/app.h"

namespace ulvo_tree::tree {

struct Ruvo;
struct OpenRepo;

// Each is declared, with what it does, in the header of the area that defines it.
struct AreaCalls {
  void (*show_change)(Ruvo&, RepoId, std::string, diff::ChangeKind, ulvo_gui::Context<Ruvo>&) = nullptr;
  void (*load_change_view)(Ruvo&, ulvo_gui::Context<Ruvo>&) = nullptr;
  void (*forget_settled_merges)(Ruvo&, RepoId) = nullptr;
  std::map<std::string, drafts::StoredMerge> (*results_to_keep)(const Ruvo&, const OpenRepo&, ulvo_gui::App&) = nullptr;
  void (*whole_file_chosen)(Ruvo&, RepoId, const job::GitJob&, ulvo_gui::App&) = nullptr;
  void (*load_history)(Ruvo&, RepoId, bool, ulvo_gui::Context<Ruvo>&) = nullptr;
  void (*check_refs_changed)(Ruvo&, RepoId, ulvo_gui::Context<Ruvo>&) = nullptr;
  void (*follow_amended_commit)(Ruvo&, RepoId, const std::string&, ulvo_gui::Context<Ruvo>&) = nullptr;
  void (*load_refs)(Ruvo&, RepoId, ulvo_gui::Context<Ruvo>&) = nullptr;
  void (*load_file_log)(Ruvo&, std::string, ulvo_gui::Context<Ruvo>&) = nullptr;
};

}  // namespace ulvo_tree::tree
