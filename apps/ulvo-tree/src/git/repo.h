#pragma once
// Opening a repository folder and telling whether HEAD names a commit yet: the two reads the
// workspace needs before anything else can be shown or changed; and making a new repository.
// They block; run them off the UI thread.

#include <filesystem>
#include <string>
#include <string_view>

#include "apps/ulvo-tree/src/git/git.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_tree::repo {

// The three folders of an open repository, each canonical (absolute, links resolved). They are
// plain paths: none needs to be valid UTF-8.
struct RepoPaths {
  std::filesystem::path work_tree;
  // For a linked worktree, that worktree's own folder inside the main git directory.
  std::filesystem::path git_dir;
  // The same as git_dir except in a linked worktree.
  std::filesystem::path common_dir;

  bool operator==(const RepoPaths&) const = default;
};

// The repository that `folder` (any folder inside a work tree) belongs to. A bare repository is
// refused with kind Unsupported.
ulvo_base::Result<RepoPaths> open_repo(const git::GitProgram& program, const std::filesystem::path& folder);

// Makes the existing `folder` a repository with no commit yet; one that is a repository already
// stays as it is.
ulvo_base::Status init_repo(const git::GitProgram& program, const std::filesystem::path& folder);

// True when HEAD names a commit, false when HEAD is on a branch that has no commit yet; an error
// for anything else (a detached HEAD without a commit, a ref that names no branch).
ulvo_base::Result<bool> head_born(const git::GitProgram& program, const std::filesystem::path& folder);

// The standard output of a run as text: it must be UTF-8, and every line feed at its end is
// removed (carriage returns and other white space stay).
ulvo_base::Result<std::string> output_text(std::string_view bytes);

// The bytes unchanged when they are UTF-8; otherwise an error of kind Other worded as the
// decoder's message ("invalid utf-8 sequence of 1 bytes from index 3",
// "incomplete utf-8 byte sequence from index 5").
ulvo_base::Result<std::string> decode_utf8(std::string_view bytes);

}  // namespace ulvo_tree::repo
