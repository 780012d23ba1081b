/*
 * Builds throwaway git repositories and runs the test git in them under a fixed environment.
 * Commands go through one of two routes: `git_in`, which throws on a nonzero exit and carries
 * nearly all of the `TestRepo` methods, or `git_result`, which hands the outcome back to callers
 * that expect failure. Both take their environment from `git_options`, so identity and dates are
 * the same in each run. The free functions at the end build on a `TestRepo` to give it a separate
 * work tree, fake signatures or a long generated history.
 */
#include "tests/support/git_repo.h"

#include <sys/stat.h>

#include <sstream>
#include <stdexcept>

#include <fmt/format.h>

#ifndef ULVO_BUNDLED_GIT
#error "ULVO_BUNDLED_GIT must name the bundled git"
#endif

namespace ulvo_test {
namespace {

std::string joined(const std::vector<std::string>& args) {
  std::string out;
  for (const auto& arg : args) {
    if (!out.empty()) out += ' ';
    out += arg;
  }
  return out;
}

// Strips the end only; leading spaces in git's output stay.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

std::string test_git() { return ULVO_BUNDLED_GIT; }

// With author, committer and dates all fixed, the same tree, parents and message give the same
// commit id on every run. The C locale keeps git's messages untranslated, and the prompt setting
// makes git fail instead of waiting for credentials.
ProcessOptions git_options(const std::filesystem::path& cwd) {
  ProcessOptions options;
  options.cwd = cwd.string();
  options.env = {
      {"GIT_CONFIG_NOSYSTEM", "1"},
      {"GIT_CONFIG_GLOBAL", "/dev/null"},
      {"GIT_AUTHOR_NAME", "Ada Tester"},
      {"GIT_AUTHOR_EMAIL", "ada@example.com"},
      {"GIT_COMMITTER_NAME", "Ada Tester"},
      {"GIT_COMMITTER_EMAIL", "ada@example.com"},
      {"GIT_AUTHOR_DATE", "2024-01-02T03:04:05Z"},
      {"GIT_COMMITTER_DATE", "2024-01-02T03:04:05Z"},
      {"LC_ALL", "C"},
      {"GIT_TERMINAL_PROMPT", "0"},
  };
  // Inherited values of these would point git at another repository, index or object store
  // whatever `cwd` says, as happens when tests are started from a git hook.
  options.unset_env = {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY",
                       "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_COMMON_DIR", "GIT_NAMESPACE"};
  return options;
}

std::string git_in(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                   const std::string& input) {
  std::vector<std::string> argv{test_git()};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessOptions options = git_options(cwd);
  // An empty `input` counts as none, so the option is left unset.
  if (!input.empty()) options.input = input;
  ProcessResult result = run_process(argv, options);
  if (result.exit_code != 0) {
    throw std::runtime_error(fmt::format("test git failed in {}: git {}\n{}{}", cwd.string(),
                                         joined(args), result.out, result.err));
  }
  return result.out;
}

// The repository sits one level below the temporary folder, which leaves room beside it for
// helpers such as the fake gpg, outside the work tree.
TestRepo::TestRepo(RepoOptions options) : owned_(std::make_unique<TempDir>()) {
  dir_ = owned_->path() / "repo";
  init(options);
}

TestRepo::TestRepo(const std::filesystem::path& dir, RepoOptions options) : dir_(dir) { init(options); }

void TestRepo::init(const RepoOptions& options) {
  // The folder must exist first, since `git init` runs inside it with "." as its target.
  std::filesystem::create_directories(dir_);
  std::vector<std::string> args{"init", "-q", "--initial-branch=" + options.initial_branch};
  if (options.bare) args.push_back("--bare");
  if (!options.object_format.empty()) args.push_back("--object-format=" + options.object_format);
  args.push_back(".");
  git_in(dir_, args);
  // Stored in the repository's own config, so git runs that don't use `git_options` still find an
  // identity here.
  git_in(dir_, {"config", "user.name", "Ada Tester"});
  git_in(dir_, {"config", "user.email", "ada@example.com"});
  git_in(dir_, {"config", "commit.gpgsign", "false"});
}

std::string TestRepo::git(const std::vector<std::string>& args, const std::string& input) const {
  return git_in(dir_, args, input);
}

std::string TestRepo::git_line(const std::vector<std::string>& args) const {
  return trimmed(git(args));
}

ProcessResult TestRepo::git_result(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{test_git()};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, git_options(dir_));
}

void TestRepo::write(const std::filesystem::path& relative, const std::string& bytes) const {
  write_file(dir_ / relative, bytes);
}

std::string TestRepo::read(const std::filesystem::path& relative) const {
  return read_file(dir_ / relative);
}

void TestRepo::remove(const std::filesystem::path& relative) const {
  // Takes whole folders too, and a missing path is no error. Nothing is staged; `commit_all` picks
  // the deletion up.
  std::filesystem::remove_all(dir_ / relative);
}

TestRepo kept_apart_repo(const std::filesystem::path& git_dir, const std::filesystem::path& work_tree) {
  write_file(work_tree / ".bashrc", "alias ll='ls -l'\n");
  RepoOptions bare;
  bare.bare = true;
  // A bare init puts git's files directly into `git_dir`, with no ".git" below it. `core.bare` is
  // then turned off before `core.worktree` is set, because git rejects the two together.
  TestRepo kept(git_dir, bare);
  kept.git({"config", "core.bare", "false"});
  kept.git({"config", "core.worktree", work_tree.string()});
  kept.git({"--work-tree", work_tree.string(), "add", "-A"});
  kept.git({"commit", "-q", "-m", "dotfiles"});
  return kept;
}

std::string TestRepo::commit_all(const std::string& message) const {
  git({"add", "-A"});
  // Allows a commit with no changes, unlike `commit_file`, which throws when the file already has
  // these bytes and nothing else is staged.
  git({"commit", "-q", "--allow-empty", "-m", message});
  return head();
}

std::string TestRepo::commit_file(const std::filesystem::path& relative, const std::string& bytes,
                                  const std::string& message) const {
  write(relative, bytes);
  git({"add", "--", relative.string()});
  git({"commit", "-q", "-m", message});
  return head();
}

void TestRepo::branch(const std::string& name, const std::string& start) const {
  git({"branch", name, start});
}

void TestRepo::checkout(const std::string& name) const { git({"checkout", "-q", name}); }

bool TestRepo::merge(const std::string& name, const std::string& message) const {
  // `--no-ff` forces a merge commit even where git could fast-forward. After a conflict the merge
  // is left in progress in the work tree.
  std::vector<std::string> args{"merge", "--no-ff", "-q", "-m",
                                message.empty() ? "Merge " + name : message, name};
  return git_result(args).exit_code == 0;
}

std::string TestRepo::head() const { return git_line({"rev-parse", "HEAD"}); }

void write_fake_git(const std::filesystem::path& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body + "\n");
  chmod(path.c_str(), 0755);
}

void sign_with_fake_gpg(const TestRepo& repo) {
  const auto gpg = repo.dir().parent_path() / "gpg";
  // For signing, the script drains stdin so git can finish writing, reports SIG_CREATED on stderr,
  // where git looks for it, and prints the signature to stdout.
  write_fake_git(gpg,
                 "case \"$*\" in *--verify*) echo 'gpg: Good signature from \"x\"' >&2;\n"
                 "  echo '[GNUPG:] GOODSIG 1 x'; exit 0;; esac\n"
                 "cat >/dev/null; echo '[GNUPG:] SIG_CREATED ' >&2\n"
                 "printf -- '-----BEGIN PGP SIGNATURE-----\\n\\nx\\n-----END PGP SIGNATURE-----\\n'");
  repo.git({"config", "gpg.program", gpg.string()});
  repo.git({"config", "commit.gpgsign", "true"});
}

void generate_history(const TestRepo& repo, const HistoryOptions& options) {
  // One stream for fast-import: blobs inline, each commit changing one file. Side branches
  // start at a main-line commit and are merged back a few commits later.
  std::ostringstream stream;
  long long time = 1600000000;
  int mark = 0;
  int main_tip = 0;
  int side_tip = 0;
  int side_count = 0;
  auto emit_commit = [&](const std::string& ref, int parent, int second_parent, int index,
                         const std::string& message) {
    ++mark;
    // `files` must not be zero. Index 205 with 200 files gives "dir1/file5.txt"; as the folder
    // cycles separately, 200 files spread over up to 3400 paths.
    std::string path = fmt::format("dir{}/file{}.txt", index % 17, index % options.files);
    std::string content = fmt::format("line of commit {}\nvalue {}\n", index, index * 7919 % 10007);
    stream << "commit " << ref << "\nmark :" << mark << "\n";
    stream << "author Ada Tester <ada@example.com> " << time << " +0000\n";
    stream << "committer Ada Tester <ada@example.com> " << time << " +0000\n";
    // fast-import reads exactly this many bytes, so the size must match the text.
    stream << "data " << message.size() << "\n" << message << "\n";
    // Marks start at 1, so 0 can stand for "no parent".
    if (parent != 0) stream << "from :" << parent << "\n";
    if (second_parent != 0) stream << "merge :" << second_parent << "\n";
    stream << "M 100644 inline " << path << "\ndata " << content.size() << "\n" << content << "\n";
    time += 60;
    return mark;
  };
  for (int i = 0; i < options.commits; ++i) {
    // With `merge_every` 10, commits 0 to 4 go to main, 5 to 8 to the side branch, and 9 merges
    // it. The first side commit starts at main's tip, later ones follow the previous side commit.
    bool on_side = options.merge_every > 0 && i % options.merge_every >= options.merge_every / 2 &&
                   i % options.merge_every != options.merge_every - 1 && main_tip != 0;
    if (on_side) {
      int start = side_count == 0 ? main_tip : side_tip;
      side_tip = emit_commit("refs/heads/side", start, 0, i, fmt::format("Side work {}", i));
      ++side_count;
    } else if (side_count > 0 && i % options.merge_every == options.merge_every - 1) {
      main_tip = emit_commit("refs/heads/main", main_tip, side_tip, i, fmt::format("Merge side work {}", i));
      side_count = 0;
    } else {
      main_tip = emit_commit("refs/heads/main", main_tip, 0, i, fmt::format("Change {}", i));
    }
  }
  for (int b = 0; b < options.branches; ++b) {
    // Spaces the branches evenly: 4 branches over 50000 commits point at marks 10000, 20000, 30000
    // and 40000.
    stream << "reset refs/heads/branch-" << b << "\nfrom :" << (mark * (b + 1) / (options.branches + 1)) << "\n\n";
  }
  for (int t = 0; t < options.tags; ++t) {
    // Tags start at the first commit: 4 tags over 101 commits land on marks 1, 26, 51 and 76.
    stream << "reset refs/tags/v" << t << "\nfrom :" << (1 + (mark - 1) * t / std::max(1, options.tags)) << "\n\n";
  }
  // fast-import writes objects and refs but leaves index and work tree alone, hence the reset
  // below.
  repo.git({"fast-import", "--quiet", "--force"}, stream.str());
  // The side branch is only a vehicle for the merges; its work is reachable from main.
  repo.git_result({"update-ref", "-d", "refs/heads/side"});
  // Check the generated tip out unless the repository is bare.
  if (repo.git_line({"rev-parse", "--is-bare-repository"}) == "false") repo.git({"reset", "-q", "--hard", "main"});
}

}  // namespace ulvo_test
