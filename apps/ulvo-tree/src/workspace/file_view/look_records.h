#pragma once
// The file view's record: a file's history or its blame, in one repository, as read for the
// view, and the workspace's file view that holds it.
//
//   if (const auto* log = std::get_if<FileLog>(&tree.file_view->look->shown)) …

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "apps/ulvo-tree/src/git/hist.h"
#include "apps/ulvo-tree/src/git/repo_id.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/read_state.h"
#include "components/src/git/blame.h"
#include "components/src/git/history.h"

namespace ulvo_tree::tree {

// A read of the file view: running, its result, or why it failed.
template <class T>
using LookRead = std::variant<Reading, T, ReadFailed>;

// A file's history: the commits that touched it, newest first, and the picked commit's change.
struct FileLog {
  std::optional<std::size_t> selected;  // into the log's entries
  LookRead<std::vector<hist::FileLogEntry>> log;
  // None while nothing is picked or the picked entry's read runs; `Unreadable` when it failed.
  std::optional<ChangeView> picked;
  // The list's rows, built once per loaded log and shared with every frame; empty until then.
  ulvo_components::git::history::SharedEntries rows =
      std::make_shared<const std::vector<ulvo_components::git::history::FileHistoryEntry>>();
};

// A file's blame, prepared for the view once per read: the text, the owner of each line and the
// rows of its commits with their ages.
struct FileBlame {
  LookRead<ulvo_components::git::blame::BlameView> blame;
};

// What the file view shows: a file's history or its blame, in one repository.
struct FileView {
  std::variant<FileLog, FileBlame> shown;
  RepoId repo = 0;
  std::string path;           // relative to the work tree, as the opener passed it
  std::uint64_t request = 0;  // the `look_request` of the read that fills it
};

// The workspace's file view: none while it is closed.
struct LookState {
  std::optional<FileView> look;
  std::uint64_t look_request = 0;  // numbers the file view's reads
};

}  // namespace ulvo_tree::tree
