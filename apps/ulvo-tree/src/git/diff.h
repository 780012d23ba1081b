#pragma once
// The diff of one file as the diff pane shows it: the argument lists of every diff the client
// runs, the reading of one working-tree change, the parse of git's unified diff into hunks, the
// text / picture / binary / folder decision, the conversion into numbered display blocks, and
// the patch of picked lines that stages or unstages exactly those lines.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "apps/ulvo-tree/src/git/conflict.h"
#include "apps/ulvo-tree/src/git/git.h"
#include "apps/ulvo-tree/src/git/status.h"
#include "components/src/git/diff.h"
#include "components/src/git/rows.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_tree::diff {

// The most of one work-tree file that is read to show or merge it.
inline constexpr std::size_t kWorkTreeFileLimit = std::size_t{1} << 30;

// The most of one line the diff view shows: a longer line (a minified file, a data dump on one
// line) is shown by its first bytes and "…", while staging its lines and comparing reads use it
// whole.
inline constexpr std::size_t kShownLineBytes = 2000;

enum class WhitespaceMode : std::uint8_t { Exact = 0, IgnoreSpaceChange = 1, IgnoreAllSpace = 2 };

// Which side of a changed path is shown; it decides which diff is read.
enum class ChangeKind : std::uint8_t { Conflicted = 0, Staged = 1, Unstaged = 2, Untracked = 3 };

// Where the after-version of a file comes from.
struct ObjectSide {
  std::string name;  // a git object name, such as ":0:{path}" for the index version
};
struct WorkTreeSide {};
struct AbsentSide {};
using NewSide = std::variant<ObjectSide, WorkTreeSide, AbsentSide>;

enum class PatchLineKind : std::uint8_t { Context = 0, Added = 1, Removed = 2 };

// A line of a hunk. Its text is a slice of the diff output it was parsed from, which the record
// holding the hunks owns (`TextDiff::raw`, `ParsedDiff::raw`): a file's lines are held once, as
// git printed them, however long they are.
struct PatchLine {
  std::string_view text;  // without its marker and line feed; a carriage return stays
  bool newline = true;    // false when git printed its no-newline marker after it
  PatchLineKind kind = PatchLineKind::Context;
  bool operator==(const PatchLine&) const = default;
};

struct PatchHunk {
  std::string heading;  // after the closing "@@", leading white space removed
  std::vector<PatchLine> lines;
  std::uint64_t old_start = 0;
  std::uint64_t old_count = 0;
  std::uint64_t new_start = 0;
  std::uint64_t new_count = 0;
  bool operator==(const PatchHunk&) const = default;
};

// Codes of the UI framework's picture formats (4 is a vector format that never comes from here).
enum class PictureFormat : std::uint8_t { Png = 0, Jpeg = 1, Webp = 2, Gif = 3, Bmp = 5, Tiff = 6, Ico = 7 };

struct ConflictDiff {
  conflict::ConflictFile file;
};
struct TextDiff {
  std::vector<std::string> headers;        // every line outside hunks, in order, without its line feed
  std::vector<PatchHunk> hunks;            // their lines are slices of `raw`
  std::shared_ptr<const std::string> raw;  // git's whole output, bytes as read
  std::optional<std::string> old_text;     // the whole before-version; none without a before side
  bool submodule = false;                  // a side is a submodule's commit, as git diffs it
};
struct PictureDiff {
  std::optional<std::string> old_bytes;
  std::optional<std::string> new_bytes;
  PictureFormat format = PictureFormat::Png;
};
struct BinaryDiff {
  std::optional<std::uint64_t> old_size;
  std::optional<std::uint64_t> new_size;
  bool operator==(const BinaryDiff&) const = default;
};
struct FolderDiff {};
using FileDiff = std::variant<ConflictDiff, TextDiff, PictureDiff, BinaryDiff, FolderDiff>;

// The headers and hunks of a text diff, shared between the views that show it.
struct ParsedDiff {
  std::vector<std::string> headers;
  std::vector<PatchHunk> hunks;
  bool submodule = false;  // a side is a submodule's commit: its lines are no file's lines
  std::shared_ptr<const std::string> raw;  // git's output, which the lines are slices of
};

struct TextDisplay {
  std::shared_ptr<const std::vector<ulvo_components::git::diff::DiffBlock>> blocks;
  // The rows of `blocks` in both layouts, prepared with the read so that the frame that first
  // shows a large diff builds none; none where a view was made without a read.
  ulvo_components::git::rows::PreparedLayouts rows;
  // Parallel to blocks: the index in `parsed->hunks` of a hunk block, none for a gap.
  std::vector<std::optional<std::size_t>> sources;
  std::shared_ptr<const ParsedDiff> parsed;
  std::shared_ptr<const std::string> raw;  // `parsed->raw`, git's output: staging re-checks against it
};
// A picture side: its bytes and format, decoded by the view (this layer has no picture type).
struct PictureSide {
  std::shared_ptr<const std::string> bytes;
  PictureFormat format = PictureFormat::Png;
};
struct PictureDisplay {
  std::optional<PictureSide> old_picture;
  std::optional<PictureSide> new_picture;
};
using DiffDisplay = std::variant<ConflictDiff, TextDisplay, PictureDisplay, BinaryDiff, FolderDiff>;

// Hunk and line indexes, both from 0; a pair naming a context line has no effect.
using PickedLines = std::set<std::pair<std::size_t, std::size_t>>;

// The last extension of a path's file name, ASCII lower-cased; none without one or when it is
// not valid UTF-8.
std::optional<std::string> path_extension(std::string_view path);

// The arguments every diff starts with.
std::vector<std::string> diff_args(WhitespaceMode mode);

// The diff of one side of a change.
std::vector<std::string> change_diff_args(const status::StatusEntry& entry, ChangeKind kind,
                                          WhitespaceMode mode);

// Reads the diff of one change; `has_commit` says whether HEAD names a commit.
ulvo_base::Result<FileDiff> load_change_diff(const git::GitProgram& program, const std::filesystem::path& folder,
                                             const status::StatusEntry& entry, ChangeKind kind,
                                             WhitespaceMode mode, bool has_commit);

// Parses git's diff output of one file and reads the versions the record needs. `before` names
// the before-version's object, none when the file did not exist before.
ulvo_base::Result<FileDiff> parse_file_diff(const git::GitProgram& program, const std::filesystem::path& folder,
                                            std::string output, const std::string& path,
                                            const std::optional<std::string>& before, const NewSide& after);

// The header lines and hunks of git's diff output; a binary file's has neither.
ulvo_base::Result<ParsedDiff> parse_diff(std::shared_ptr<const std::string> output);

// One side of a hunk header ("-12,3", "+1"): start and count.
ulvo_base::Result<std::pair<std::uint64_t, std::uint64_t>> parse_hunk_range(std::string_view part, char sign,
                                                                            std::string_view line);

// The byte size of an object.
ulvo_base::Result<std::uint64_t> blob_size(const git::GitProgram& program, const std::filesystem::path& folder,
                                           const std::string& name);

// The view's data: numbered lines with word emphasis, and the unchanged lines between hunks;
// a line over `kShownLineBytes` is cut (`shown_line`).
ulvo_base::Result<DiffDisplay> diff_display(FileDiff diff);

// A line's text as the view holds it: a slice of `owner` while it has at most `kShownLineBytes`
// bytes, else its first whole characters within that and "…" (`readable`).
ulvo_components::git::diff::SharedText shown_line(const std::shared_ptr<const std::string>& owner, std::string_view line);

// The extra arguments to cherry-pick or revert a commit with this many parents.
std::vector<std::string> mainline_args(std::size_t parents);

// The error for a diff line that cannot be read.
ulvo_base::Error unread_diff_line(std::string_view line);

// The patch that applies exactly the picked lines to the index: forward to stage (the diff is
// the unstaged one), with --reverse to unstage (the diff is the staged one). None when nothing
// would change, and for anything but a text diff.
std::optional<std::string> build_patch(const FileDiff& diff, const PickedLines& picked, bool reverse);
// The same from the hunks a text view shares.
std::optional<std::string> build_patch(const ParsedDiff& diff, const PickedLines& picked, bool reverse);

}  // namespace ulvo_tree::diff
