#pragma once
// The commit details of the history pane and the file-of-commit reads of the file view: one
// commit's header, message and changed files, a stash with its untracked files, and the diff of
// one file of a commit. Every commit is diffed against its first parent, or against the empty
// tree when it has none. Blocking; run them off the UI thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "apps/ulvo-tree/src/git/diff.h"
#include "apps/ulvo-tree/src/git/git.h"
#include "apps/ulvo-tree/src/git/status.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_tree::look {

struct ChangedFile {
  char status = 'M';  // A C D M R T U X, the similarity score dropped
  std::string path;   // for R and C the new path
  std::optional<std::string> old_path;
  status::LineCounts counts;  // none for a binary file or a path missing from the numstat
  // For a stash's untracked files, the commit that holds them; their diff is read from it.
  std::optional<std::string> source_commit;

  bool operator==(const ChangedFile&) const = default;
};

struct CommitDetails {
  std::string oid;
  std::vector<std::string> parents;
  std::string author_name;
  std::string author_email;
  std::int64_t author_time = 0;
  std::string committer_name;
  std::string committer_email;
  std::int64_t commit_time = 0;
  std::string decorations;  // %D as git prints it
  char signature = 'N';     // git's %G? letter
  std::string signer;
  std::string message;  // trailing white space removed
  std::vector<ChangedFile> files;
};

// The first parent, or the empty tree's id for a root commit.
ulvo_base::Result<std::string> diff_base(const git::GitProgram& program, const std::filesystem::path& folder,
                                         const std::vector<std::string>& parents);

// The header and message of a commit as show_commit's `show -s` run prints them (twelve
// NUL-separated fields); the changed files are left empty.
ulvo_base::Result<CommitDetails> parse_commit_details(std::string_view output);

ulvo_base::Result<CommitDetails> show_commit(const git::GitProgram& program, const std::filesystem::path& folder,
                                             const std::string& revision);

// As show_commit, with the untracked files of the stash's third parent appended.
ulvo_base::Result<CommitDetails> show_stash(const git::GitProgram& program, const std::filesystem::path& folder,
                                            const std::string& revision);

// (status token's letter, path, old path) of a `diff --name-status -z` run.
ulvo_base::Result<std::vector<std::tuple<char, std::string, std::optional<std::string>>>> parse_name_status(
    std::string_view bytes);

ulvo_base::Result<diff::FileDiff> commit_file_diff(const git::GitProgram& program, const std::filesystem::path& folder,
                                                   const std::string& revision,
                                                   const std::vector<std::string>& parents, const ChangedFile& file);

// Works out whether the path was added, deleted, renamed or modified by the commit, then reads
// its diff.
ulvo_base::Result<diff::FileDiff> commit_file_change(const git::GitProgram& program,
                                                     const std::filesystem::path& folder, const std::string& revision,
                                                     const std::vector<std::string>& parents, const std::string& path,
                                                     const std::optional<std::string>& old_path);

}  // namespace ulvo_tree::look
