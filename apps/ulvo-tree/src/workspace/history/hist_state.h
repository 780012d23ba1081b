#pragma once
// The History of an open repository as the History tab shows it: pages of the log read in the
// background (2000 commits each) from one git run kept open, and appended to the repository's
// commit rows, with the lanes of the graph laid out page by page off the UI thread; the search
// the list shows; and the check that reads the History again from the top once the refs moved.
// A read from the top stops the run before it; closing the repository stops its run. Every read carries the
// repository's `history_request` and only the newest one is applied.
//
//   load_history(tree, id, /*from_top=*/true, cx);   // later: repo.history->commit_items holds page 1
//   load_history(tree, id, false, cx);                // the next page, unless one is loading
//   check_refs_changed(tree, id, cx);                 // after every state read

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "apps/ulvo-tree/src/git/hist.h"
#include "apps/ulvo-tree/src/git/read_result.h"
#include "apps/ulvo-tree/src/workspace/history/commit_date.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "components/src/git/commits.h"
#include "components/src/git/graph.h"

namespace ulvo_tree::hist {

// The rows of a page of history entries. Their texts are slices of one buffer of the page's own,
// so that a loaded row costs its bytes and no allocation of its own per text.
std::vector<ulvo_components::git::commits::CommitEntry> commit_items(const std::vector<hist::HistoryEntry>& entries);

// A page as the background hands it over: the ref listing read with it, its rows and, for the
// plain History, the layout continued over it; and the run the next page comes from, none once
// the log has ended.
struct HistoryPage {
  std::string listing;
  std::vector<ulvo_components::git::commits::CommitEntry> items;
  std::optional<ulvo_components::git::graph::GraphLayout> layout;
  std::shared_ptr<hist::HistoryRun> run;
};

// The background half of a page read: the ref listing, then the next `count` log entries of
// `run` (started first when it has not, and led past the `shown` rows a run before it gave),
// their rows and, without a search, `layout` continued over them.
ReadResult<HistoryPage> read_history_page(const git::GitProgram& git, const std::filesystem::path& work_tree,
                                          std::shared_ptr<hist::HistoryRun> run, std::size_t shown, std::size_t count,
                                          std::optional<ulvo_components::git::graph::GraphLayout> layout);

// Applies page read `request` of repository `id` (from the top when `reset`); a read that is no
// longer the newest is dropped without a word. A later page read while the refs moved is dropped
// too, and the History read again from the top: it would join two different histories.
void finish_history_page(tree::Ruvo& tree, RepoId id, std::uint64_t request, bool reset, ReadResult<HistoryPage> read,
                         tree::TreeContext& cx);

// The end of a ref check: the History is read from the top when the listing is not `before`, or
// when the last read had failed.
void finish_refs_check(tree::Ruvo& tree, RepoId id, std::string before, std::variant<std::string, tree::ReadFailed> read,
                       tree::TreeContext& cx);

// A History page of the repository, from the top or after the pages read.
void load_history(tree::Ruvo& tree, RepoId id, bool from_top, tree::TreeContext& cx);
// Reads the History again from the top when the refs moved since it was read.
void check_refs_changed(tree::Ruvo& tree, RepoId id, tree::TreeContext& cx);

// The History search input was submitted: its trimmed text with `search_mode` becomes the
// current repository's search and its History is read from the top. An empty text clears it:
// the plain History shows at once when its rows are at hand (set aside while the search was
// shown), and is read from the top otherwise.
void apply_search(tree::Ruvo& tree, tree::TreeContext& cx);
// The search box's text changed: emptied while a search is in effect, the search is cleared at
// once, without waiting for Enter.
void search_text_changed(tree::Ruvo& tree, tree::TreeContext& cx);
// A new "Search in" mode; the query runs again in it only when the box holds one.
void choose_search_mode(tree::Ruvo& tree, FindMode mode, tree::TreeContext& cx);

}  // namespace ulvo_tree::hist

namespace ulvo_tree::tree {

// Shows `oid` in History: the History tab, its first read if it was never read, the commit's
// details.
void show_in_history(Ruvo& tree, std::string oid, TreeContext& cx);

}  // namespace ulvo_tree::tree
