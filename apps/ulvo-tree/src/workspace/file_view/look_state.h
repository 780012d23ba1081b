#pragma once
// The file view's state and reads: a file's history (with the change a picked commit made to it)
// or its blame, read in the background and applied only while the view still waits for that
// read. Every history or blame read takes a new `look_request`; a result whose number, picked
// entry or kind no longer matches the view is dropped without a word, so closing the view, picking
// another entry or opening another file simply outdates the reads in flight. The drawing belongs
// to the main window; this module keeps what it draws, rows and blame prepared once per read.
//
//   load_blame(tree, "src/main.cpp", cx);        // later: tree.file_view->look holds the prepared BlameView
//   select_file_log_entry(tree, 2, cx);           // the third entry's change, read in the background

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "apps/ulvo-tree/src/git/blame.h"
#include "apps/ulvo-tree/src/git/hist.h"
#include "apps/ulvo-tree/src/git/read_result.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "components/src/git/blame.h"
#include "components/src/git/history.h"

namespace ulvo_tree::look {

inline constexpr std::string_view kLogTarget = "ulvo_tree::look";

// Opens the blame of `path` in the current repository and reads it.
void load_blame(tree::Ruvo& tree, std::string path, tree::TreeContext& cx);
// Picks entry `index` of the loaded history and reads that commit's change to the file.
void select_file_log_entry(tree::Ruvo& tree, std::size_t index, tree::TreeContext& cx);
void close_file_view(tree::Ruvo& tree, tree::TreeContext& cx);

// The ends of the three reads, each applied only to the view that started it.
void finish_file_log(tree::Ruvo& tree, std::uint64_t request, ReadResult<std::vector<hist::FileLogEntry>> result,
                     tree::TreeContext& cx);
void finish_blame(tree::Ruvo& tree, std::uint64_t request, ReadResult<blame::Blame> result, tree::TreeContext& cx);
void finish_file_commit(tree::Ruvo& tree, std::uint64_t request, std::size_t index, ReadResult<tree::ChangeView> result,
                        tree::TreeContext& cx);

// The history list's rows: each entry as the History tab shows a commit, with its line counts.
std::vector<ulvo_components::git::history::FileHistoryEntry> file_history_rows(
    const std::vector<hist::FileLogEntry>& entries);

// The blame view's rows, one per commit of the blame in its order: author, date, summary and the
// age of the commit between the file's newest (0) and oldest (1) commit. Lines not committed yet
// (an id of zeros only) show `uncommitted` as their author, no date and age 0.
std::vector<ulvo_components::git::blame::GitBlameAnnotation> blame_age_range(
    const std::vector<blame::BlameCommit>& commits, std::string_view uncommitted);

}  // namespace ulvo_tree::look

namespace ulvo_tree::tree {

// Shows the history of `path` (relative to the current work tree) in the file view.
void load_file_log(Ruvo& tree, std::string path, TreeContext& cx);

}  // namespace ulvo_tree::tree
