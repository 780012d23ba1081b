#pragma once
// A repository's History: the list as read so far, page by page, the git run its next page
// comes from, the search it shows, and the picked commit.
//
//   if (!repo.history->history_loading && !repo.history->history_exhausted) load_history(tree, id, false, cx);

#include <cstdint>
#include <optional>
#include <string>

#include "apps/ulvo-tree/src/git/hist.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "components/src/git/commits.h"
#include "components/src/git/graph.h"

namespace ulvo_tree::tree {

// The plain History set aside while a search is shown: clearing the search shows it again at
// once, and the ref check that follows reads it again if the refs moved meanwhile.
struct KeptHistory {
  ulvo_components::git::pages::PagedList<ulvo_components::git::commits::CommitEntry> rows;
  ulvo_components::git::graph::GraphLayout layout;
  std::string listing;
  bool exhausted = false;
};

struct HistoryState {
  std::optional<hist::HistoryQuery> search;
  // The search field as this tab left it (its text and kind), shown again when the tab is.
  hist::HistoryQuery search_field;
  hist::KeptRun history_run;  // the git run the list's next page comes from
  // The query the rows of `commit_items` belong to (none: the plain History); while a new
  // search is read it is still the one before. Counts its changes, so that new results start
  // at the top of the list.
  std::optional<hist::HistoryQuery> rows_search;
  std::uint64_t rows_search_changes = 0;
  std::optional<KeptHistory> plain_history;
  std::optional<std::string> history_error;
  std::string ref_listing;  // the `show-ref` output the rows were read with
  std::uint64_t history_request = 0;
  bool history_loading = false;
  bool history_exhausted = false;
  bool history_read = false;
  bool refs_check_pending = false;
  // The History list as read so far, one commit row each, and its lanes laid out page by page
  // (no rows while a search is shown); History's picked commit.
  ulvo_components::git::pages::PagedList<ulvo_components::git::commits::CommitEntry> commit_items;
  ulvo_components::git::graph::GraphLayout graph_layout;
  CommitView commit_view;
};

}  // namespace ulvo_tree::tree
