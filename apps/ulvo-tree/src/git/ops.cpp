#include "apps/ulvo-tree/src/git/ops.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/git/log_runs.h"
#include "libs/ulvo-base/files.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_tree::ops {
namespace {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;

constexpr std::string_view kTarget = "ulvo_tree::ops";

bool marker_exists(const std::filesystem::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

std::string trimmed(std::string_view bytes) {
  return std::string(ulvo_base::trim_unicode_whitespace(ulvo_base::utf8_lossy(bytes)));
}

// A marker file holds a commit id, a step number or a branch name: nothing near this size.
constexpr std::size_t kMarkerFileLimit = 64 * 1024;

// A marker file's text, trimmed. It may vanish while git finishes: that is NotFound. A FIFO or a
// device planted in its place is refused, not waited on.
Result<std::string> read_marker(const std::filesystem::path& path) {
  auto text = ulvo_base::read_file(path, kMarkerFileLimit);
  if (!text) return text.error();
  if (!ulvo_base::is_valid_utf8(*text)) {
    return Error(ErrorKind::InvalidData,
                 fmt::format("{}: stream did not contain valid UTF-8", ulvo_base::utf8_lossy(path.native())));
  }
  return std::string(ulvo_base::trim_unicode_whitespace(*text));
}

// Commit messages are nothing near this size; a larger file is not shown.
constexpr std::size_t kMessageFileLimit = 1024 * 1024;

// The message in `file` as git's own commit would take it, comment lines dropped; none when the
// file is missing. A message that cannot be read is logged and left out: the operation still
// reads.
std::optional<std::string> prepared_message(const git::GitProgram& program, const std::filesystem::path& work_tree,
                                            const std::filesystem::path& file) {
  auto text = ulvo_base::read_file(file, kMessageFileLimit);
  if (!text) {
    if (text.error().kind() != ErrorKind::NotFound) {
      ulvo_base::log::warn(kTarget, "tree: the prepared message did not read: {}", text.error().chain());
    }
    return std::nullopt;
  }
  auto stripped = git::run_git_with_input(program, work_tree, {"stripspace", "--strip-comments"}, *text);
  if (!stripped) {
    ulvo_base::log::warn(kTarget, "tree: the prepared message did not read: {}", stripped.error().chain());
    return std::nullopt;
  }
  return ulvo_base::utf8_lossy(*stripped);
}

Result<OperationState> rebase_state(const git::GitProgram& program, const std::filesystem::path& work_tree,
                                    const std::filesystem::path& git_folder) {
  std::filesystem::path state = marker_exists(git_folder / "rebase-merge") ? git_folder / "rebase-merge"
                                                                     : git_folder / "rebase-apply";
  auto onto = read_marker(state / "onto");
  if (!onto) return onto.error();
  auto current = describe_commit(program, work_tree, *onto);
  if (!current) return current.error();
  std::string incoming;
  if (marker_exists(git_folder / "REBASE_HEAD")) {
    auto replayed = describe_commit(program, work_tree, "REBASE_HEAD");
    if (!replayed) return replayed.error();
    incoming = std::move(*replayed);
  }
  return OperationState{std::move(*current), std::move(incoming), OperationKind::Rebase,
                        prepared_message(program, work_tree, git_folder / prepared_message_file(OperationKind::Rebase))};
}

Result<OperationState> patch_series_state(const git::GitProgram& program, const std::filesystem::path& work_tree,
                                          const std::filesystem::path& git_folder) {
  auto next = read_marker(git_folder / "rebase-apply/next");
  if (!next) return next.error();
  auto last = read_marker(git_folder / "rebase-apply/last");
  if (!last) return last.error();
  auto branch = current_branch(program, work_tree);
  if (!branch) return branch.error();
  return OperationState{std::move(*branch), fmt::format("{}/{}", *next, *last), OperationKind::Am};
}

Result<OperationState> head_state(const git::GitProgram& program, const std::filesystem::path& work_tree,
                                  const std::filesystem::path& git_folder, const char* head, OperationKind kind) {
  auto branch = current_branch(program, work_tree);
  if (!branch) return branch.error();
  auto incoming = describe_commit(program, work_tree, head);
  if (!incoming) return incoming.error();
  return OperationState{std::move(*branch), std::move(*incoming), kind,
                        prepared_message(program, work_tree, git_folder / prepared_message_file(kind))};
}

}  // namespace

std::string_view prepared_message_file(OperationKind kind) {
  return kind == OperationKind::Rebase ? "rebase-merge/message" : "MERGE_MSG";
}

Result<std::optional<OperationState>> read_operation(const git::GitProgram& program,
                                                     const std::filesystem::path& work_tree,
                                                     const std::filesystem::path& git_folder) {
  auto answer = [](Result<OperationState> state) -> Result<std::optional<OperationState>> {
    if (!state) return state.error();
    return std::optional<OperationState>(std::move(*state));
  };
  // The order matters: a patch series also has rebase-apply, and a stopped rebase may carry
  // heads of its own.
  if (marker_exists(git_folder / "rebase-apply/applying")) return answer(patch_series_state(program, work_tree, git_folder));
  if (marker_exists(git_folder / "rebase-merge") || marker_exists(git_folder / "rebase-apply")) {
    return answer(rebase_state(program, work_tree, git_folder));
  }
  constexpr std::array<std::pair<const char*, OperationKind>, 3> kHeads = {{
      {"MERGE_HEAD", OperationKind::Merge},
      {"CHERRY_PICK_HEAD", OperationKind::CherryPick},
      {"REVERT_HEAD", OperationKind::Revert},
  }};
  for (const auto& [head, kind] : kHeads) {
    if (marker_exists(git_folder / head)) return answer(head_state(program, work_tree, git_folder, head, kind));
  }
  return std::optional<OperationState>();
}

Result<std::string> current_branch(const git::GitProgram& program, const std::filesystem::path& folder) {
  auto branch = git::run_git_or_1(program, folder, {"symbolic-ref", "--short", "-q", "HEAD"});
  if (!branch) return branch.error();
  std::string name = trimmed(*branch);
  if (!name.empty()) return name;
  return describe_commit(program, folder, "HEAD");
}

Result<std::string> describe_commit(const git::GitProgram& program, const std::filesystem::path& folder,
                                    const std::string& revision) {
  auto described =
      log_runs::run_log_family(program, folder, {"log", "-1", "--format=%h %s", git::kEndOfOptions, revision, "--"});
  if (!described) return described.error();
  return trimmed(*described);
}

std::vector<std::string> conflicts_left(const git::GitProgram& program, const std::filesystem::path& folder,
                                        std::string_view error_text) {
  std::vector<std::string> files;
  std::string_view rest = error_text;
  bool stopped = false;
  while (!rest.empty() && !stopped) {
    std::size_t end = rest.find('\n');
    stopped = rest.substr(0, end).starts_with("CONFLICT (");
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  if (!stopped) return files;
  auto unmerged = git::run_git(program, folder, {"ls-files", "--unmerged", "-z"});
  if (!unmerged) {
    ulvo_base::log::error(kTarget, "tree: unmerged entries unread: {}", unmerged.error().text());
    return files;
  }
  // "mode oid stage\tpath", one entry per stage of each path.
  std::string_view entries = *unmerged;
  while (!entries.empty()) {
    const std::size_t end = entries.find('\0');
    const std::string_view entry = entries.substr(0, end);
    entries = end == std::string_view::npos ? std::string_view() : entries.substr(end + 1);
    const std::size_t tab = entry.find('\t');
    if (tab == std::string_view::npos) continue;
    std::string path(entry.substr(tab + 1));
    if (files.empty() || files.back() != path) files.push_back(std::move(path));
  }
  return files;
}

bool failed_with_conflicts(const git::GitProgram& program, const std::filesystem::path& folder,
                           const std::vector<std::string>& args, std::string_view error_text) {
  constexpr std::array<std::string_view, 5> kMerging = {"pull", "merge", "rebase", "revert", "cherry-pick"};
  if (args.empty() || std::find(kMerging.begin(), kMerging.end(), args.front()) == kMerging.end()) return false;
  return !conflicts_left(program, folder, error_text).empty();
}

}  // namespace ulvo_tree::ops
