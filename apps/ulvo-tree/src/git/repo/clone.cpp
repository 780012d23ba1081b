/*
 * Checks a clone's target before spawning git for it, and derives a folder name from a URL by
 * looking at its text alone. The target's checks all come before the spawn, so a refused target
 * starts no git run. A successful start returns the run itself, whose outcome the caller learns by
 * collecting it.
 */
#include "apps/ulvo-tree/src/git/repo/clone.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_tree::repo::clone {
namespace {

namespace fs = std::filesystem;
using ulvo_base::Error;
using ulvo_base::ErrorKind;

constexpr std::string_view kTarget = "ulvo_tree::repo";

// Whether an existing target holds anything; a target that cannot be examined counts as absent.
ulvo_base::Result<bool> has_entries(const fs::path& target) {
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) return false;
  std::error_code error;
  fs::directory_iterator entries(target, error);
  // A plain file ends here: stat finds it, but it cannot be opened as a directory.
  if (error) return Error::from_errno(error.value(), ulvo_base::utf8_lossy(target.native()));
  return entries != fs::directory_iterator();
}

}  // namespace

ulvo_base::Result<running::RunningGit> start_clone(const git::GitProgram& program, std::string_view url,
                                                   const fs::path& target) {
  auto occupied = has_entries(target);
  if (!occupied) return occupied.error();
  if (*occupied) {
    return Error(ErrorKind::AlreadyExists, fmt::format("{} is not empty", ulvo_base::utf8_lossy(target.native())));
  }
  // "/src/tool/" names the folder tool, whose parent is /src.
  std::string folder = target.native();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  fs::path parent = fs::path(folder).parent_path();
  if (parent.empty()) return Error(ErrorKind::Other, "a clone needs a parent folder");
  if (!ulvo_base::is_valid_utf8(target.native())) return Error(ErrorKind::Other, "a path that is not UTF-8");

  ulvo_base::log::info(kTarget, "tree: clone into {}", folder);
  // Git shows progress unasked only when stderr is a terminal; here it is a pipe, so --progress
  // asks for it.
  return running::spawn_git(program, parent, {"clone", "--progress", "--", std::string(url), folder});
}

std::optional<std::string> clone_folder_name(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  std::size_t cut = url.find_last_of("/:\\");
  std::string_view name = cut == std::string_view::npos ? url : url.substr(cut + 1);
  // At most one suffix goes: "tool.git.git" gives "tool.git", and ".git" leaves an empty name,
  // which is refused below.
  if (name.size() >= 4 && name.substr(name.size() - 4) == ".git") name.remove_suffix(4);
  // "." and ".." would name the parent folder or the one above it, not a new folder.
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return std::string(name);
}

}  // namespace ulvo_tree::repo::clone
