#include "apps/ulvo-tree/src/git/work.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/git/file_state.h"
#include "apps/ulvo-tree/src/git/log_runs.h"
#include "apps/ulvo-tree/src/git/ops.h"
#include "apps/ulvo-tree/src/git/recover.h"
#include "apps/ulvo-tree/src/git/repo.h"
#include "apps/ulvo-tree/src/git/running.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/parallel.h"
#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-files/save.h"

namespace ulvo_tree::work {
namespace {

namespace fs = std::filesystem;
using job::Job;
using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;
using ulvo_base::Status;

constexpr std::string_view kTarget = "ulvo_tree::work";

// Bytes of paths per clean run: far below the system's limit on one command line (which also
// holds the environment), and large enough that a big clean starts few runs.
constexpr std::size_t kCleanBatchBytes = 64 * 1024;
// At most this many of one job's git cleans run at a time.
constexpr std::size_t kCleanThreads = 4;

std::string text_of(const fs::path& path) { return ulvo_base::utf8_lossy(path.native()); }

Error about(const fs::path& path, const Error& error) {
  return Error(error.kind(), fmt::format("{}: {}", text_of(path), error.text()));
}

// The pieces of a path between its "/" separators, empty ones included.
std::vector<std::string> split_at_slashes(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = text.find('/', start);
    if (slash == std::string::npos) break;
    pieces.push_back(text.substr(start, slash - start));
    start = slash + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// ---- saving a file ----

// The process umask, read without changing it (umask() would, for a moment, for every thread).
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 022;
}

// Where a save may write: below the work tree through real folders only. Answers the full path
// and the mode the saved file gets (the old file's, or what a newly created file would get).
struct SaveTarget {
  fs::path path;
  mode_t mode = 0;
};

Result<SaveTarget> save_target(const fs::path& work_tree, const std::string& relative) {
  std::vector<std::string> pieces;
  bool escapes = relative.empty() || relative.front() == '/';
  for (auto& piece : split_at_slashes(relative)) {
    escapes = escapes || piece == "..";
    if (!piece.empty() && piece != ".") pieces.push_back(std::move(piece));
  }
  escapes = escapes || pieces.empty();
  if (escapes) {
    return Error(ErrorKind::InvalidInput,
                 fmt::format("{} is not a file inside the work tree; nothing was saved", relative));
  }

  fs::path path = work_tree;
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    path /= pieces[i];
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return Error::from_errno(errno, text_of(path));
    if (S_ISLNK(info.st_mode)) return git::refusal(fmt::format("{} passes through a link; nothing was saved", relative));
    if (!S_ISDIR(info.st_mode)) return Error::from_errno(ENOTDIR, text_of(path));
  }
  path /= pieces.back();

  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode)) return git::refusal(fmt::format("{} is now a link; nothing was saved", relative));
    if (S_ISDIR(info.st_mode)) return Error::from_errno(EISDIR, text_of(path));
    return SaveTarget{path, static_cast<mode_t>(info.st_mode & 07777)};
  }
  if (errno != ENOENT) return Error::from_errno(errno, text_of(path));
  return SaveTarget{path, static_cast<mode_t>(0666 & ~current_umask())};
}

// The repository's git folder, where the work tree's own temporaries go.
Result<fs::path> git_folder(const git::GitProgram& program, const fs::path& work_tree) {
  auto output = git::run_git(program, work_tree, {"rev-parse", "--absolute-git-dir"});
  if (!output) return output.error();
  std::string text = std::move(output).value();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return fs::path(std::move(text));
}

// The folder of the git folder where a save's temporary file may wait: only on the file system
// of the target's folder, so that the rename stays one step. None otherwise.
std::optional<fs::path> save_waiting_folder(const fs::path& git_dir, const fs::path& target_folder) {
  struct stat git_info {};
  struct stat target_info {};
  if (::stat(git_dir.c_str(), &git_info) != 0 || ::stat(target_folder.c_str(), &target_info) != 0) return std::nullopt;
  if (git_info.st_dev != target_info.st_dev) return std::nullopt;
  fs::path waiting = git_dir / kSaveWaitingFolder;
  if (::mkdir(waiting.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat waiting_info {};
  if (::lstat(waiting.c_str(), &waiting_info) != 0 || !S_ISDIR(waiting_info.st_mode)) return std::nullopt;
  return waiting;
}

// A temporary file of a save and how it reaches its name.
struct SaveTemp {
  int fd = -1;
  fs::path path;  // empty for a file that has no name yet
};

// A file without a name in `folder` (nothing shows it, and a death leaves nothing), or, where
// the file system cannot make one, a hidden temporary sibling.
Result<SaveTemp> unnamed_temp(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return SaveTemp{fd, {}};
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Error::from_errno(errno);
  auto temp = ulvo_files::save::create_temp_file(folder);
  if (!temp) return temp.error();
  return SaveTemp{temp->fd, temp->path};
}

Result<SaveTemp> save_temp(const std::optional<fs::path>& waiting, const fs::path& target_folder) {
  if (!waiting) return unnamed_temp(target_folder);
  auto named = ulvo_files::save::create_temp_file(*waiting);
  if (!named) return named.error();
  return SaveTemp{named->fd, named->path};
}

// Gives a written file without a name a hidden temporary name in `folder`, for the rename.
Result<fs::path> name_unnamed(int fd, const fs::path& folder) {
  const std::string source = fmt::format("/proc/self/fd/{}", fd);
  std::random_device random;
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = ".tmp";
    for (int i = 0; i < 6; ++i) name.push_back(kLetters[random() % kLetters.size()]);
    fs::path candidate = folder / name;
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) return candidate;
    if (errno != EEXIST) return Error::from_errno(errno);
  }
  return Error(ErrorKind::AlreadyExists, "too many temporary files exist");
}

// Writes the new contents to a temporary file, flushes it and renames it over the file, so that a
// failure or a kill at any moment leaves the old contents or the new ones, never a torn file. The
// temporary file never shows in the work tree: it waits in the git folder, or, when that is on
// another file system, has no name until the moment of the rename.
Status save_file(const git::GitProgram& program, const fs::path& work_tree, const std::string& relative,
                 std::string_view contents) {
  auto target = save_target(work_tree, relative);
  if (!target) return target.error();
  fs::path folder = target->path.parent_path();
  auto git_dir = git_folder(program, work_tree);
  if (!git_dir) return about(target->path, git_dir.error());
  const std::optional<fs::path> waiting = save_waiting_folder(*git_dir, folder);

  Result<SaveTemp> temp = save_temp(waiting, folder);
  if (!temp) return about(target->path, temp.error());
  auto abandon = [&](const Error& error) {
    ::close(temp->fd);
    if (!temp->path.empty()) ::unlink(temp->path.c_str());
    return about(target->path, error);
  };
  if (::fchmod(temp->fd, target->mode) != 0) return abandon(Error::from_errno(errno));
  if (auto written = ulvo_files::save::write_all_and_sync(temp->fd, contents); !written) {
    return abandon(written.error());
  }
  if (temp->path.empty()) {
    auto named = name_unnamed(temp->fd, folder);
    if (!named) return abandon(named.error());
    temp->path = std::move(named).value();
  }
  if (::rename(temp->path.c_str(), target->path.c_str()) != 0) return abandon(Error::from_errno(errno));
  ::close(temp->fd);

  // The rename itself reaches the disk with the folder.
  int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  return {};
}

// ---- committing ----

// Writes a commit message over `file`, never through a link; `create` makes a missing file,
// else a missing file fails as NotFound.
Status write_message_file(const fs::path& file, std::string_view message, bool create) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
  if (fd < 0) return Error::from_errno(errno, "the commit message could not be written to " + text_of(file));
  auto written = ulvo_files::save::write_all_and_sync(fd, message);
  ::close(fd);
  if (!written) {
    return Error(written.error().kind(),
                 fmt::format("the commit message could not be written to {}: {}", text_of(file), written.error().text()));
  }
  return {};
}

// The commit's message goes to git as a whole file: a program that dies while it writes leaves
// no commit at all, never one with a cut message, as a pipe could.
Status commit_with_message_file(const git::GitProgram& program, const fs::path& folder, std::string_view message,
                                std::vector<std::string> argv) {
  auto git_dir = git_folder(program, folder);
  if (!git_dir) return git_dir.error();
  const fs::path file = *git_dir / kCommitMessageFile;
  if (auto written = write_message_file(file, message, true); !written) {
    ::unlink(file.c_str());
    return written;
  }
  argv.insert(argv.end(), {"-F", file.native()});
  auto run = git::run_git(program, folder, argv);
  ::unlink(file.c_str());
  if (!run) return run.error();
  return {};
}

// The message the user gave an interrupted operation's commit, over the one git prepared. Once
// git removed its file the operation waits for no commit: nothing is written, and the run tells
// what became of the operation.
Status put_prepared_message(const git::GitProgram& program, const fs::path& folder, const job::PreparedMessage& message) {
  auto git_dir = git_folder(program, folder);
  if (!git_dir) return git_dir.error();
  auto written = write_message_file(*git_dir / message.file, message.text, false);
  if (!written && written.error().kind() == ErrorKind::NotFound) return {};
  return written;
}

// ---- merging by the name a user types ----

// The name a user types for a branch or remote-tracking ref, with the words git's merge message
// gives its kind; none for any other ref.
std::optional<std::pair<std::string, std::string_view>> typed_name(std::string_view full) {
  for (const auto& [prefix, kind] : {std::pair<std::string_view, std::string_view>{"refs/heads/", "branch"},
                                     {"refs/remotes/", "remote-tracking branch"}}) {
    if (full.starts_with(prefix) && full.size() > prefix.size()) return std::pair(std::string(full.substr(prefix.size())), kind);
  }
  return std::nullopt;
}

// A merge of the full ref that ends `argv` goes by the name a user would type for it while git
// reads that name as the same ref: git then writes its message and its conflict markers with it,
// as for `git merge side`. While git reads it as another ref (a tag of that name, a local branch
// named like the remote one), the full ref is merged, so that nothing else is, and only the
// message is git's own for that name.
Result<std::vector<std::string>> merge_as_typed(const git::GitProgram& program, const fs::path& folder,
                                                std::vector<std::string> argv) {
  const std::string full = argv.back();
  const auto typed = typed_name(full);
  if (!typed) return argv;
  const auto& [name, kind] = *typed;
  auto read = git::run_git_or_1(program, folder,
                                {"rev-parse", "--verify", "-q", "--symbolic-full-name", git::kEndOfOptions, name});
  if (!read) return read.error();
  if (ulvo_base::trim_unicode_whitespace(ulvo_base::utf8_lossy(*read)) == full) {
    argv.back() = name;
    return argv;
  }
  auto oid = git::run_git_or_1(program, folder, {"rev-parse", "--verify", "-q", git::kEndOfOptions, full + "^{commit}"});
  if (!oid) return oid.error();
  // A ref that is gone fails the merge with git's own words.
  if (oid->empty()) return argv;
  // git's list of what a merge brings in, as its fetch writes it for the message.
  auto message = git::run_git_with_input(program, folder, {"fmt-merge-msg", "--no-log"},
                                         fmt::format("{}\t\t{} '{}' of .\n", ulvo_base::trim_unicode_whitespace(*oid), kind, name));
  if (!message) return message.error();
  argv.insert(argv.begin() + 1, {"-m", std::string(ulvo_base::trim_unicode_whitespace(*message))});
  return argv;
}

// ---- re-checks of what a question showed ----

// A file rewritten while the question stood is not the file the user agreed to lose.
Status check_file_unchanged(const fs::path& folder, const std::string& path, const job::FileState& seen) {
  auto same = file_state::still_as_seen(folder, path, seen);
  if (!same) return same.error();
  if (!*same) return git::refusal(fmt::format("{} changed since the question; nothing was discarded", path));
  return {};
}

Status check_discard(const fs::path& folder, const job::DiscardJob& change) {
  if (!change.seen) return {};
  return check_file_unchanged(folder, change.path, *change.seen);
}

Status check_unmoved(const git::GitProgram& program, const fs::path& folder, const job::RefAt& ref) {
  auto now = git::run_git_or_1(program, folder, {"rev-parse", "-q", "--verify", git::kEndOfOptions, ref.ref});
  if (!now) return now.error();
  if (ulvo_base::trim_unicode_whitespace(ulvo_base::utf8_lossy(*now)) != ref.oid) {
    std::string_view name = ref.ref;
    if (name.starts_with("refs/heads/")) name.remove_prefix(std::string_view("refs/heads/").size());
    return git::refusal(fmt::format("{} moved since it was shown; nothing was done", name));
  }
  return {};
}

// Whether the argument list pushes a stash ("stash push", after any options of git's own).
bool pushes_stash(const std::vector<std::string>& argv) {
  const auto stash = std::find(argv.begin(), argv.end(), "stash");
  return stash != argv.end() && stash + 1 != argv.end() && stash[1] == "push";
}

// The newest stash's commit id; empty without one.
ulvo_base::Result<std::string> newest_stash(const git::GitProgram& program, const fs::path& folder) {
  auto top = git::run_git_or_1(program, folder, {"rev-parse", "-q", "--verify", git::kEndOfOptions, "refs/stash"});
  if (!top) return top.error();
  return std::string(ulvo_base::trim_unicode_whitespace(ulvo_base::utf8_lossy(*top)));
}

// A plain git job: its re-check, the message it gives an operation, the name it merges by; a
// stash push that saved nothing (git only says so on its output) ends as a refusal saying so.
Status apply_one(const git::GitProgram& program, const fs::path& folder, const job::GitJob& args,
                 std::vector<std::string> argv) {
  if (args.unmoved) {
    if (auto checked = check_unmoved(program, folder, *args.unmoved); !checked) return checked;
  }
  if (args.message) {
    if (auto put = put_prepared_message(program, folder, *args.message); !put) return put;
  }
  if (args.merge_as_typed) {
    auto typed = merge_as_typed(program, folder, std::move(argv));
    if (!typed) return typed.error();
    argv = std::move(*typed);
  }
  std::optional<std::string> stash_before;
  if (pushes_stash(argv)) {
    auto top = newest_stash(program, folder);
    if (!top) return top.error();
    stash_before = std::move(*top);
  }
  auto run = git::run_git(program, folder, argv);
  if (!run) return run.error();
  if (stash_before) {
    auto top = newest_stash(program, folder);
    if (!top) return top.error();
    if (*top == *stash_before) return git::refusal("Nothing to stash");
  }
  return {};
}

// ---- cleaning ----

// Runs git's clean on the listed files in batches, so that a long preview never exceeds the
// limit of one command line. `argv` is the job's list: options, "--", then the files. git spends
// a tenth of a millisecond on each listed file whatever the batch, so the batches, which share no
// file, run side by side on a few threads; after a failure no further batch starts, and the first
// failure in the list's order is the error.
Status clean_files(const git::GitProgram& program, const fs::path& folder, const std::vector<std::string>& argv) {
  auto separator = std::find(argv.begin(), argv.end(), "--");
  if (separator == argv.end()) ulvo_base::fatal("a clean job's argument list has no \"--\"");
  std::vector<std::string> head(argv.begin(), separator + 1);

  std::vector<std::vector<std::string>> batches;
  auto next = separator + 1;
  while (next != argv.end()) {
    std::vector<std::string>& batch = batches.emplace_back(head);
    std::size_t bytes = 0;
    do {
      bytes += next->size() + 1;
      batch.push_back(*next++);
    } while (next != argv.end() && bytes + next->size() + 1 <= kCleanBatchBytes);
  }
  std::vector<std::optional<Error>> failures(batches.size());
  std::atomic<bool> failed{false};
  ulvo_base::for_each_index(batches.size(), ulvo_base::threads_for(batches.size(), kCleanThreads, 1), [&](std::size_t at) {
    if (failed) return;
    auto run = git::run_git(program, folder, batches[at]);
    if (run) return;
    failures[at] = std::move(run).error();
    failed = true;
  });
  for (auto& failure : failures) {
    if (failure) return std::move(*failure);
  }
  return {};
}

Status check_clean_unchanged(const fs::path& folder, const job::CleanJob& clean) {
  if (clean.seen.empty()) return {};
  if (clean.seen.size() != clean.files.size()) ulvo_base::fatal("a clean job's recorded files are not its files");
  for (std::size_t i = 0; i < clean.files.size(); ++i) {
    if (auto unchanged = check_file_unchanged(folder, clean.files[i], clean.seen[i]); !unchanged) return unchanged;
  }
  return {};
}

// Removes each folder when it is empty, never anything inside one.
Status remove_clean_folders(const fs::path& folder, const std::vector<std::string>& folders) {
  for (const auto& relative : folders) {
    fs::path path = folder / relative;
    if (::rmdir(path.c_str()) == 0 || errno == ENOENT) continue;
    if (errno == ENOTEMPTY || errno == EEXIST) {
      ulvo_base::log::info(kTarget, "tree: {} kept; it is not empty", relative);
      continue;
    }
    return Error::from_errno(errno, text_of(path));
  }
  return {};
}

Status apply_one(const git::GitProgram& program, const fs::path& folder, const job::CleanJob& clean,
                   const std::vector<std::string>& argv) {
  for (const auto& file : clean.files) {
    if (auto checked = verify_clean_path(folder, file, false); !checked) return checked;
  }
  for (const auto& path : clean.folders) {
    if (auto checked = verify_clean_path(folder, path, true); !checked) return checked;
  }
  if (auto unchanged = check_clean_unchanged(folder, clean); !unchanged) return unchanged;
  if (!clean.files.empty()) {
    if (auto cleaned = clean_files(program, folder, argv); !cleaned) return cleaned;
  }
  return remove_clean_folders(folder, clean.folders);
}

// ---- the jobs that re-check a preview ----

Status apply_one(const git::GitProgram& program, const fs::path& folder, const job::ResetKeepJob& reset,
                        const std::vector<std::string>& argv) {
  auto head = recover::head_snapshot(program, folder);
  if (!head) return head.error();
  if (head->branch != reset.branch || head->head_oid != reset.head_oid) {
    return git::refusal("HEAD moved since the preview; nothing was done");
  }
  if (auto staged = recover::check_no_staged(program, folder); !staged) return staged;
  auto run = git::run_git(program, folder, argv);
  if (!run) return run.error();
  return {};
}

// Amend rewrites HEAD: only the commit whose message the user was shown.
Status check_head_is(const git::GitProgram& program, const fs::path& folder, const std::string& oid) {
  auto head = git::run_git_or_1(program, folder, {"rev-parse", "-q", "--verify", "HEAD^{commit}"});
  if (!head) return head.error();
  if (oid.empty() || ulvo_base::trim_unicode_whitespace(ulvo_base::utf8_lossy(*head)) != oid) {
    return git::refusal("HEAD moved since the message was read; nothing was amended");
  }
  return {};
}

Result<std::size_t> stash_count(const git::GitProgram& program, const fs::path& folder) {
  auto list = log_runs::run_log_family(program, folder, {"stash", "list", "--format=%H"});
  if (!list) return list.error();
  return static_cast<std::size_t>(std::count(list->begin(), list->end(), '\n'));
}

Status apply_one(const git::GitProgram& program, const fs::path& folder, const job::StashJob& stash,
                   const std::vector<std::string>& argv) {
  const auto changed = [] { return git::refusal("the stash list changed since it was shown; nothing was done"); };
  auto entry = git::run_git_or_1(program, folder, {"rev-parse", "-q", "--verify", fmt::format("stash@{{{}}}", stash.index)});
  if (!entry) {
    // Git answers exit 1 only when there is no stash at all; an entry past the end of a
    // shorter list fails the run instead, and that is the same change of the list.
    auto count = stash_count(program, folder);
    if (count && *count <= stash.index) return changed();
    return entry.error();
  }
  if (ulvo_base::trim_unicode_whitespace(ulvo_base::utf8_lossy(*entry)) != stash.oid) return changed();
  auto run = git::run_git(program, folder, argv);
  if (!run) return run.error();
  return {};
}

Status apply_one(const git::GitProgram& program, const fs::path& folder, const job::ApplyPatchJob& patch,
                   const std::vector<std::string>& argv) {
  const auto has = [&](std::string_view arg) {
    return std::find(patch.diff_args.begin(), patch.diff_args.end(), arg) != patch.diff_args.end();
  };
  // Lines picked in a diff that ignores white space do not match the file: git apply would fail
  // after the check passed.
  if (has("--ignore-space-change") || has("--ignore-all-space")) {
    return git::refusal("picked lines can be staged only from the diff that shows white space; nothing was staged");
  }
  // A --no-index diff (an untracked file) exits 1 whenever its sides differ.
  auto diff = has("--no-index") ? git::run_git_or_1(program, folder, patch.diff_args)
                                : git::run_git(program, folder, patch.diff_args);
  if (!diff) return diff.error();
  if (patch.shown_diff == nullptr || *diff != *patch.shown_diff) {
    return git::refusal("the file changed since it was shown; nothing was staged");
  }
  auto run = git::run_git_with_input(program, folder, argv, patch.patch);
  if (!run) return run.error();
  return {};
}

Status apply_one(const git::GitProgram& program, const fs::path& folder, const job::RemoteJob&,
                 const std::vector<std::string>& argv) {
  auto running = running::spawn_git(program, folder, argv);
  if (!running) return running.error();
  auto collected = running::collect_git_run_quietly(std::move(*running));
  if (!collected) return collected.error();
  return {};
}

std::vector<std::string> argv_of(const job::StageJob& stage, bool) { return {"add", "--all", "--", stage.path}; }

std::vector<std::string> argv_of(const job::UnstageJob& unstage, bool born) {
  // Both sides of a rename leave the index.
  std::vector<std::string> argv = born ? std::vector<std::string>{"restore", "--staged"}
                                       : std::vector<std::string>{"rm", "--cached", "-f", "-r", "-q"};
  argv.push_back("--");
  argv.push_back(unstage.path);
  if (unstage.old_path) argv.push_back(*unstage.old_path);
  return argv;
}

std::vector<std::string> argv_of(const job::DiscardJob& discard, bool) {
  std::vector<std::string> argv = discard.untracked ? std::vector<std::string>{"clean", "-f", "-d", "-q"}
                                                    : std::vector<std::string>{"restore", "--worktree"};
  argv.push_back("--");
  argv.push_back(discard.path);
  return argv;
}

std::vector<std::string> argv_of(const job::StageAllJob&, bool) { return {"add", "--update"}; }

std::vector<std::string> argv_of(const job::UnstageAllJob&, bool born) {
  return born ? std::vector<std::string>{"reset", "-q"}
              : std::vector<std::string>{"rm", "--cached", "-f", "-r", "-q", "--", "."};
}

std::vector<std::string> argv_of(const job::CommitJob& commit, bool) {
  // The message file's "-F" follows once the job has written it.
  std::vector<std::string> argv = {"commit", "--cleanup=whitespace"};
  if (commit.amend) argv.push_back("--amend");
  return argv;
}

std::vector<std::string> argv_of(const job::SaveFileJob&, bool) { return {}; }

std::vector<std::string> argv_of(const job::GitJob& git, bool) { return git.args; }

std::vector<std::string> argv_of(const job::RemoteJob& remote, bool) { return remote.args; }

std::vector<std::string> argv_of(const job::ResetKeepJob& reset, bool) {
  // The target may be any text: after --end-of-options it is a commit, never an option.
  return {"reset", "--keep", git::kEndOfOptions, reset.target};
}

std::vector<std::string> argv_of(const job::CleanJob& clean, bool) {
  std::vector<std::string> argv = {"clean", "-f"};
  if (clean.include_ignored) argv.push_back("-x");
  argv.push_back("--");
  argv.insert(argv.end(), clean.files.begin(), clean.files.end());
  return argv;
}

std::vector<std::string> argv_of(const job::StashJob& stash, bool) {
  return {"stash", stash.verb, fmt::format("stash@{{{}}}", stash.index)};
}

std::vector<std::string> argv_of(const job::IdentityJob& identity, bool) {
  std::vector<std::string> argv = {"config"};
  if (identity.all_repositories) argv.push_back("--global");
  argv.push_back(identity.key);
  argv.push_back(identity.value);
  return argv;
}

std::vector<std::string> argv_of(const job::ApplyPatchJob& patch, bool) {
  std::vector<std::string> argv = {"apply", "--cached", "--whitespace=nowarn"};
  if (patch.reverse) argv.push_back("--reverse");
  return argv;
}

Status run_argv(const git::GitProgram& program, const fs::path& folder, const std::vector<std::string>& argv) {
  auto run = git::run_git(program, folder, argv);
  if (!run) return run.error();
  return {};
}

// The jobs with nothing to re-check run their list as it is.
template <class PlainJob>
Status apply_one(const git::GitProgram& program, const fs::path& folder, const PlainJob&,
                 const std::vector<std::string>& argv) {
  return run_argv(program, folder, argv);
}

Status apply_one(const git::GitProgram& program, const fs::path& folder, const job::CommitJob& commit,
                 const std::vector<std::string>& argv) {
  if (commit.amend) {
    if (auto checked = check_head_is(program, folder, commit.amended_oid); !checked) return checked;
  }
  return commit_with_message_file(program, folder, commit.message, argv);
}

Status apply_one(const git::GitProgram& program, const fs::path& folder, const job::SaveFileJob& save,
                 const std::vector<std::string>&) {
  return save_file(program, folder, save.path, save.contents);
}

Status apply_one(const git::GitProgram& program, const fs::path& folder, const job::DiscardJob& discard,
                 const std::vector<std::string>& argv) {
  if (auto checked = check_discard(folder, discard); !checked) return checked;
  return run_argv(program, folder, argv);
}

}  // namespace

std::vector<std::string> job_argv(const Job& job, bool born) {
  return std::visit([born](const auto& kind) { return argv_of(kind, born); }, job);
}

Status apply_job(const git::GitProgram& program, const fs::path& folder, const Job& job,
                 const std::vector<std::string>& argv) {
  return std::visit([&](const auto& kind) { return apply_one(program, folder, kind, argv); }, job);
}

void remove_stale_saves(const fs::path& git_dir) {
  const fs::path waiting = git_dir / kSaveWaitingFolder;
  std::error_code failed;
  fs::directory_iterator entries(waiting, failed);
  if (failed) return;  // no save ever waited here
  for (const fs::directory_iterator end; entries != end; entries.increment(failed)) {
    if (failed) break;
    const std::string name = entries->path().filename().string();
    if (!ulvo_files::save::is_temp_file_name(name) || !entries->is_regular_file(failed)) continue;
    if (::unlink(entries->path().c_str()) == 0) {
      ulvo_base::log::info(kTarget, "tree: removed {}, left by a save that never ended", text_of(entries->path()));
    }
  }
}

Status verify_clean_path(const fs::path& work_tree, const std::string& text, bool is_folder) {
  std::string walked = text;
  while (!walked.empty() && walked.back() == '/') walked.pop_back();
  auto changed = [&] { return git::refusal(fmt::format("{} changed since the preview; nothing was removed", text)); };

  std::vector<std::string> pieces = split_at_slashes(walked);
  fs::path path = work_tree;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // A preview never lists these; taken as given they would lead the walk outside the tree.
    if (pieces[i].empty() || pieces[i] == "." || pieces[i] == "..") return changed();
    path /= pieces[i];
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) return changed();
      return Error::from_errno(errno, text_of(path));
    }
    bool last = i + 1 == pieces.size();
    bool folder = S_ISDIR(info.st_mode);
    if (!last && !folder) return changed();
    if (last && folder != is_folder) return changed();
  }
  return {};
}

namespace {

bool needs_fresh_index(const Job& job, const std::vector<std::string>& argv) {
  if (std::holds_alternative<job::ResetKeepJob>(job) || std::holds_alternative<job::StashJob>(job)) return true;
  if (!std::holds_alternative<job::GitJob>(job)) return false;
  static const std::set<std::string> moving = {"merge", "rebase", "cherry-pick", "revert", "switch", "checkout", "stash"};
  return moving.contains(git::command_name(argv));
}

void refresh_index(const git::GitProgram& program, const fs::path& folder) {
  // Files left as they are whose stat data is new count as changed for these commands: git's own
  // porcelain refreshes the index first. A refresh that cannot run (the lock is held) leaves the
  // job to say what stands in its way.
  auto refreshed = git::run_git_or_1(program, folder, {"update-index", "-q", "--refresh"});
  if (!refreshed) {
    ulvo_base::log::debug(kTarget, "tree: the index of {} was not refreshed: {}", folder.string(),
                          refreshed.error().chain());
  }
}

}  // namespace

JobOutcome run_queued_job(const git::GitProgram& program, const fs::path& folder, const Job& job) {
  auto born = repo::head_born(program, folder);
  if (!born) return {born.error(), false};
  std::vector<std::string> argv = job_argv(job, *born);
  if (needs_fresh_index(job, argv)) refresh_index(program, folder);
  // The command as the queue runs it; a job without git (a saved file) shows None.
  const std::string command = argv.empty() ? "None" : fmt::format("Some({})", ulvo_base::quoted(argv.front()));
  ulvo_base::log::info(kTarget, "tree: {} in {}", command, folder.string());
  auto applied = apply_job(program, folder, job, argv);
  if (applied) return {};
  bool conflicts = std::holds_alternative<job::GitJob>(job) &&
                   ops::failed_with_conflicts(program, folder, argv, applied.error().text());
  JobOutcome outcome{applied.error(), conflicts, {}};
  if (const auto* stash = std::get_if<job::StashJob>(&job); stash && stash->verb == "pop")
    outcome.stash_conflicts = ops::conflicts_left(program, folder, applied.error().text());
  return outcome;
}

}  // namespace ulvo_tree::work
