#pragma once
// Lists and previews around recovering and removing work: the stash list, the HEAD reflog
// entries, what a clean would delete and which commits a move of the branch would leave behind.
// Blocking; run them off the UI thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/ulvo-tree/src/git/git.h"
#include "apps/ulvo-tree/src/git/job.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_tree::recover {

// One stash, newest first; its position n in the list is its number in stash@{n}.
struct StashEntry {
  std::string oid;
  std::int64_t time = 0;  // committer time, seconds since the Unix epoch
  std::string branch;     // empty when the subject names none
  std::string message;

  bool operator==(const StashEntry&) const = default;
};

// One entry of HEAD's reflog, newest first.
struct ReflogEntry {
  std::string oid;
  std::string selector;  // "HEAD@{n}" by position in the list
  std::string subject;
  std::int64_t time = 0;
  std::uint64_t older = 0;  // entries of the whole reflog older than this one
};

// Equal in everything but the selector, so an entry is found again after newer ones pushed it
// down the list.
bool places_entry_eq(const ReflogEntry& a, const ReflogEntry& b);

struct CleanPreview {
  std::vector<std::string> files;    // relative to the top of the work tree
  std::vector<std::string> folders;  // each ending in "/", every folder after its subfolders
  // Each file as it was when listed, in the order of `files`: what the question shows.
  std::vector<job::FileState> seen;
  // `clean_count` of the lists, found once by the read: a dialog drawn every frame over a hundred
  // thousand paths must not walk them again for its button.
  std::size_t removals = 0;
};

struct HeadSnapshot {
  std::optional<std::string> branch;  // the full ref HEAD points to; none when detached
  std::string head_oid;

  bool operator==(const HeadSnapshot&) const = default;
};

struct MovePreview {
  std::string head_oid;
  std::string target;
  std::vector<std::string> commits;  // "{abbreviated id} {subject}", newest first
  std::optional<std::string> branch;
};

// What a forced delete of a local branch loses: the commit it names and the commits no other
// ref (branch, tag, remote branch, HEAD) holds.
struct DropPreview {
  std::string branch;  // the short name
  std::string oid;
  std::vector<std::string> commits;  // "{abbreviated id} {subject}", newest first
};

ulvo_base::Result<std::vector<StashEntry>> read_stashes(const git::GitProgram& program,
                                                        const std::filesystem::path& folder);

// The NUL-separated fields of an output grouped into records of `size` fields (at least 1).
ulvo_base::Result<std::vector<std::vector<std::string_view>>> split_records(std::string_view output,
                                                                            std::size_t size);

// (branch, message) of a stash subject "WIP on main: abc subject" or "On main: message".
std::pair<std::string, std::string> split_stash_subject(std::string_view subject);

ulvo_base::Result<StashEntry> parse_stash_entry(const std::vector<std::string_view>& record);

// The entry at `position` of a list read from a reflog of `count` entries.
ulvo_base::Result<ReflogEntry> parse_reflog_entry(const std::vector<std::string_view>& record,
                                                  std::size_t position, std::uint64_t count);

// How many things a preview removes as the user counts them: each file, and each folder that
// holds nothing else the preview lists (a folder that holds listed paths goes with them).
std::size_t clean_count(const CleanPreview& preview);

// What `git clean -f -d` (and -x with ignored files) would remove, leaving nested repositories.
ulvo_base::Result<CleanPreview> clean_preview(const git::GitProgram& program, const std::filesystem::path& folder,
                                              bool include_ignored);

// What the clean of one untracked folder (`relative`, ending in "/") would remove: its untracked
// files and its folders, leaving nested repositories and ignored files. Listed only: the files'
// states come from record_clean_states, which takes far longer, so that a question can say how
// many files it checks meanwhile.
ulvo_base::Result<CleanPreview> folder_clean_listing(const git::GitProgram& program, const std::filesystem::path& folder,
                                                     const std::string& relative);
// Records each file of a listing as it is now, and counts the removals: the preview made whole.
ulvo_base::Status record_clean_states(const std::filesystem::path& folder, CleanPreview& preview);

// Takes a folder of the preview (ending in "/"): adds the files and folders below it.
using FolderLister = std::function<ulvo_base::Status(const std::string& path, CleanPreview& preview)>;

// The output of `clean -n -d` read into a preview; `folder` is the work tree, where a listed path
// is looked at to tell a folder from a file.
ulvo_base::Result<CleanPreview> parse_clean_preview(std::string_view output, const FolderLister& list_folder,
                                                    const std::filesystem::path& folder);

// Appends the folders below `relative` (a path ending in "/" inside `repo_folder`), deepest first,
// then `relative` itself; folders holding a .git entry are skipped with all below them.
ulvo_base::Status walk_clean_folder(const std::filesystem::path& repo_folder, const std::string& relative,
                                    std::vector<std::string>& folders);

// The refusal "staged changes would be lost; commit or unstage them first" when the index
// differs from HEAD.
ulvo_base::Status check_no_staged(const git::GitProgram& program, const std::filesystem::path& folder);

ulvo_base::Result<HeadSnapshot> head_snapshot(const git::GitProgram& program, const std::filesystem::path& folder);

// Moving the branch (or a detached HEAD) to `target` with a reset that keeps local changes.
ulvo_base::Result<MovePreview> commits_leaving(const git::GitProgram& program, const std::filesystem::path& folder,
                                               const std::string& target);

ulvo_base::Result<DropPreview> commits_dropped(const git::GitProgram& program, const std::filesystem::path& folder,
                                               const std::string& branch);

// Output bytes as text, invalid sequences replaced, white space at both ends trimmed.
std::string path_text(std::string_view bytes);

// The path inside one C-quoted name of git ("a\"b\303\251" without its outer quotes removed);
// none when an escape does not read. The bytes need not be UTF-8.
std::optional<std::string> unquote_c_path(std::string_view quoted);

}  // namespace ulvo_tree::recover
