#pragma once
// Real git repositories made in temporary folders, with the bundled git, for tests that run git.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace ulvo_test {

// The git the tests use: the bundled one that scripts/build-git.sh builds.
std::string test_git();

// The environment every test git run gets, so that a developer's own configuration, locale and
// clock never change the outcome: no global or system config, fixed author, committer and dates.
ProcessOptions git_options(const std::filesystem::path& cwd);

// Runs the test git in `cwd`; throws with git's output when it fails.
std::string git_in(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                   const std::string& input = "");

struct RepoOptions {
  bool bare = false;
  std::string object_format;  // "sha256" for a SHA-256 repository
  std::string initial_branch = "main";
};

class TestRepo {
 public:
  explicit TestRepo(RepoOptions options = {});
  // A repository at a given folder (created when missing); the folder is not removed.
  TestRepo(const std::filesystem::path& dir, RepoOptions options);

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path operator/(const std::filesystem::path& child) const { return dir_ / child; }

  std::string git(const std::vector<std::string>& args, const std::string& input = "") const;
  // The trimmed output of a git run.
  std::string git_line(const std::vector<std::string>& args) const;
  ProcessResult git_result(const std::vector<std::string>& args) const;

  void write(const std::filesystem::path& relative, const std::string& bytes) const;
  std::string read(const std::filesystem::path& relative) const;
  void remove(const std::filesystem::path& relative) const;

  // Stages everything and commits; answers the new commit id.
  std::string commit_all(const std::string& message) const;
  // Writes one file, stages it and commits it.
  std::string commit_file(const std::filesystem::path& relative, const std::string& bytes,
                          const std::string& message) const;
  void branch(const std::string& name, const std::string& start = "HEAD") const;
  void checkout(const std::string& name) const;
  // Merges with a merge commit; answers whether it merged without conflicts.
  bool merge(const std::string& name, const std::string& message = "") const;
  std::string head() const;

 private:
  void init(const RepoOptions& options);

  std::unique_ptr<TempDir> owned_;
  std::filesystem::path dir_;
};

// A git folder kept apart from the work tree it tracks, as dotfiles are kept for the home folder:
// a repository at `git_dir` with core.bare false and core.worktree naming `work_tree`, whose one
// commit holds `.bashrc`. Git finds nothing from the work tree itself.
TestRepo kept_apart_repo(const std::filesystem::path& git_dir, const std::filesystem::path& work_tree);

// Writes an executable shell script standing in for git at `path`; `body` is the script after
// the "#!/bin/sh" line.
void write_fake_git(const std::filesystem::path& path, const std::string& body);

// Makes `repo` sign every commit with a stand-in gpg, written beside the repository's folder, that
// signs whatever it is given and, when git asks it to verify, reports a good signature from "x".
void sign_with_fake_gpg(const TestRepo& repo);

struct HistoryOptions {
  int commits = 50000;
  int merge_every = 10;     // every n-th commit merges a side branch
  int files = 200;          // files the commits touch
  int branches = 4;         // extra branches left pointing into the history
  int tags = 0;             // lightweight tags spread over the history
};

// Fills an empty repository with a generated history through `git fast-import`: a main line with
// side branches merged back every `merge_every` commits. Fast: 50,000 commits take seconds.
void generate_history(const TestRepo& repo, const HistoryOptions& options);

}  // namespace ulvo_test
