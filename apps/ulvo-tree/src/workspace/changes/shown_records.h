#pragma once
// What the panes show: the change the change pane shows, with what was read for it and the
// merge state of a shown conflict, and a shown commit with its details and its picked file's
// diff. History, the Repository tab and the file view share these records.
//
//   if (const auto* text = std::get_if<diff::TextDisplay>(&*tree.shown->selected_change->view)) …

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "apps/ulvo-tree/src/git/conflict.h"
#include "apps/ulvo-tree/src/git/diff.h"
#include "apps/ulvo-tree/src/git/look.h"
#include "apps/ulvo-tree/src/git/read_result.h"
#include "apps/ulvo-tree/src/git/repo_id.h"
#include "libs/ulvo-gui/image.h"

namespace ulvo_tree::tree {

// Picked lines of the shown diff as (block index, line index) of its view's blocks, ascending.
using LinePick = std::set<std::pair<std::size_t, std::size_t>>;
// The last line toggled: where a Shift range starts.
using PickAnchor = std::pair<std::size_t, std::size_t>;

// The two sides of a changed picture, each absent when the file is missing on that side.
struct PicturesView {
  std::optional<ulvo_gui::ImageSource> before, after;
};
// A conflict without merged text (deleted on a side, a link, not text): which stages exist.
struct WholeFileConflict {
  bool base = false, ours = false, theirs = false;
};
struct TextConflict {
  conflict::ConflictFile file;
};
struct Unreadable {
  std::string error;
};

// What was loaded for the shown change. A text diff's blocks, parsed hunks and raw text are
// shared with the viewer and the staging job, never copied.
using ChangeView = std::variant<diff::TextDisplay, PicturesView, diff::BinaryDiff, diff::FolderDiff, WholeFileConflict,
                                TextConflict, Unreadable>;

// The change the change pane shows, of one repository.
struct ShownChange {
  std::optional<PickAnchor> anchor;
  std::string path;                         // for a rename, the new path
  std::vector<std::size_t> expanded_gaps;   // in the order opened
  std::optional<ChangeView> view;           // none while the first read runs
  RepoId repo = 0;
  LinePick picks;
  std::uint64_t read_number = 0;            // of the last read started for it
  diff::ChangeKind kind = diff::ChangeKind::Unstaged;
  // The whitespace mode of the last read started, and the one `view` was read in: lines are
  // picked, staged and re-checked against the view on screen, whatever was chosen since.
  diff::WhitespaceMode read_mode = diff::WhitespaceMode::Exact;
  diff::WhitespaceMode view_mode = diff::WhitespaceMode::Exact;
};

// The workspace's shown change, of whichever repository it belongs to.
struct ShownState {
  std::optional<ShownChange> selected_change;
  // The shown conflict's state while a text conflict is shown.
  std::optional<conflict::MergeState> merge;
  std::uint64_t change_read = 0;  // numbers the reads of the shown change
};

// Which record a commit's details belong to: History's pick, or the Repository tab's stash or
// reflog entry.
enum class DetailsKind : std::uint8_t { Commit = 0, Stash = 1, Reflog = 2 };

// A picked touched file whose diff is still being read.
struct FileLoading {};
// No touched file is picked.
struct NoFile {};

// One shown commit: its id, its details once read (or why they could not be), and the picked
// touched file's diff (a failed read is an `Unreadable` view).
struct CommitView {
  std::optional<std::string> oid;
  std::optional<ReadResult<look::CommitDetails>> details;  // none while reading
  std::size_t file_index = 0;
  std::variant<NoFile, FileLoading, ChangeView> file_diff;
};

}  // namespace ulvo_tree::tree
