#pragma once
// Opening, switching and closing the repositories of the workspace. Every way of opening goes
// through `open_folder` (or `init_repo` for a new repository), whose git runs in the background;
// its answer is taken in the order its batch was asked (see OpenBatchScope), by one end that
// keeps the recent list in step and adds the repository, with the draft kept for it, or makes the
// open one current. `switch_repo` and `close_repo` are the only ways the current repository
// changes, and a switch carries the commit draft with the repository it was typed for.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "apps/ulvo-tree/src/git/repo.h"
#include "apps/ulvo-tree/src/workspace/tree.h"

namespace ulvo_tree::tree {

// An open or init that failed: the path as it was asked for, and why.
struct OpenFailure {
  std::filesystem::path path;
  std::string error;
};
using OpenResult = std::variant<repo::RepoPaths, OpenFailure>;

// How long an open that answered waits for the opens asked before it in its batch, so that
// answers a moment apart still end in the order asked (the tab numbers and the current tab
// follow it); after that each shows as soon as it answers, beside the tabs of those still waiting.
inline constexpr std::chrono::milliseconds kOpenOrderHold{500};

// Opens the repository that holds `path`; a file also shows its history. Refused with a toast
// when git is missing. Ends on its own, unless asked inside an OpenBatchScope.
void open_folder(Ruvo& tree, std::filesystem::path path, TreeContext& cx);
// Creates the folder (with its parents) when needed, runs `git init` in it and opens it.
void init_repo(Ruvo& tree, std::filesystem::path folder, TreeContext& cx);
// The opens asked while it stands (the launch paths, one answer of the folder panel) are one
// batch: they end in the order they were asked, none held back by another for more than
// kOpenOrderHold, and their tabs stand in that order. A scope inside another joins its batch.
class OpenBatchScope {
 public:
  explicit OpenBatchScope(Ruvo& tree);
  ~OpenBatchScope();
  OpenBatchScope(const OpenBatchScope&) = delete;
  OpenBatchScope& operator=(const OpenBatchScope&) = delete;

 private:
  Ruvo& tree_;
  bool outer_ = false;  // this scope made the batch
};

// The tab of an open still waiting: its key, the path asked and the tab it stands before (none:
// after every repository's tab).
struct WaitingTab {
  std::string key;
  std::filesystem::path path;
  std::optional<RepoId> before;
};
// Every open still waiting in a batch, in the order asked.
std::vector<WaitingTab> waiting_tabs(const Ruvo& tree);
// Whether a tab key is that of an open still waiting, which no repository has yet.
bool is_waiting_tab(std::string_view key);
// Ends the open still waiting in the tab `key` (its git is stopped, a dead network mount that never
// answers): its tab goes, and nothing is reported; an open that has ended already is left.
void stop_waiting_open(Ruvo& tree, std::string_view key, TreeContext& cx);

// Reads the located git's version in the background; opens asked meanwhile end once it is known,
// refused as without git when it failed.
void check_git(Ruvo& tree, git::LocatedProgram located, TreeContext& cx);
// Makes `to` current (none: no repository), carrying the commit draft along.
void switch_repo(Ruvo& tree, std::optional<RepoId> to, TreeContext& cx);
// Closes the repository, or refuses with a toast while it has jobs running or waiting.
// Whether a closing tab's draft is kept (the close waits, asking, when it cannot be written) or
// given up because the user said so.
enum class DraftOnClose : std::uint8_t { Keep, Lose };
void close_repo(Ruvo& tree, RepoId id, TreeContext& cx, DraftOnClose draft = DraftOnClose::Keep);
// Shows that ref of the current repository in the refs pane.
void select_ref(Ruvo& tree, std::uint8_t kind, std::string name, TreeContext& cx);

}  // namespace ulvo_tree::tree
