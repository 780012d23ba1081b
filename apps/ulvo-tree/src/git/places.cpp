/*
 * Runs git in one repository folder and turns its output into six lists, each of which ends up as
 * either data or an error text. read_places launches the reads, and section converts each outcome
 * for display. The readers for worktrees, submodules, LFS files and the reflog are here, while
 * stashes and remotes come from the recover and network namespaces. Worktree and submodule output
 * goes through listing_text before it is parsed. The parsers give up at the first record they
 * cannot read, so a list is never silently shortened by bad input.
 */
#include "apps/ulvo-tree/src/git/places.h"

#include <functional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "apps/ulvo-tree/src/git/fields.h"
#include "apps/ulvo-tree/src/git/log_runs.h"
#include "apps/ulvo-tree/src/git/repo.h"
#include "apps/ulvo-tree/src/git/together.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_tree::places {
namespace {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;

constexpr std::string_view kUnreadListing = "an unread listing {}";
// The length is given explicitly because a view built from the literal alone would be measured as
// a C string and come out empty.
const std::string_view kNul("\0", 1);

// A failure becomes the string alternative of the ReadResult, and a success is moved out as the
// list, so no error object travels past this point.
template <class T>
ReadResult<std::vector<T>> section(Result<std::vector<T>> result) {
  if (!result) return result.error().text();
  return std::move(result).value();
}

// A -z listing: paths are kept as their bytes, UTF-8 or not; output without its last NUL was cut
// short.
Result<std::string> listing_text(Result<std::string> output) {
  if (!output) return std::move(output).error();
  // Empty output passes as a listing with no entries. Otherwise the last byte has to be a NUL,
  // since a path cut in the middle would still look like a valid, shorter path.
  if (!output->empty() && output->back() != '\0') {
    return fields::invalid_data(kUnreadListing, ulvo_base::utf8_lossy(*output));
  }
  return std::move(output).value();
}

Result<std::vector<Worktree>> read_worktrees(const git::GitProgram& program, const std::filesystem::path& folder) {
  auto text = listing_text(git::run_git(program, folder, {"worktree", "list", "--porcelain", "-z"}));
  if (!text) return std::move(text).error();
  auto worktrees = parse_worktrees(*text);
  if (!worktrees) return worktrees;
  // Resolves each path on disk after parsing. A folder that no longer exists keeps the path git
  // printed, so a stale worktree still shows; any other failure, such as a denied permission,
  // fails the whole list.
  for (auto& worktree : *worktrees) {
    std::error_code error;
    auto canonical = std::filesystem::canonical(worktree.path, error);
    if (!error) {
      worktree.path = std::move(canonical);
    } else if (error != std::errc::no_such_file_or_directory) {
      return Error::from_errno(error.value(), worktree.path.string());
    }
  }
  return worktrees;
}

// Finds submodules through the index rather than .gitmodules: each staged row reads "mode oid
// stage", a tab, then the path. Rows of ordinary files are dropped, and the rest are looked up on
// disk to learn their state.
Result<std::vector<Submodule>> read_submodules(const git::GitProgram& program, const std::filesystem::path& folder) {
  auto text = listing_text(git::run_git(program, folder, {"ls-files", "--stage", "-z"}));
  if (!text) return std::move(text).error();
  std::vector<Submodule> submodules;
  for (auto piece : fields::split(*text, kNul)) {
    if (piece.empty()) continue;
    // The first tab ends the columns, which hold none themselves; a path may contain further tabs
    // or spaces and is taken whole from what follows.
    const auto tab = piece.find('\t');
    if (tab == std::string_view::npos) return fields::invalid_data(kUnreadListing, ulvo_base::utf8_lossy(piece));
    auto columns = fields::split(piece.substr(0, tab), " ", 3);
    if (columns.size() < 3) return fields::invalid_data(kUnreadListing, ulvo_base::utf8_lossy(piece));
    // Mode 160000 is git's mark for a gitlink, the index entry that pins a submodule to a commit.
    if (columns[0] != "160000") continue;
    const std::string path(piece.substr(tab + 1));
    // An unmerged gitlink stands once per stage: one submodule, marked conflicted.
    auto known = std::find_if(submodules.begin(), submodules.end(), [&](auto& s) { return s.path == path; });
    if (known != submodules.end()) {
      // recorded_oid stays that of the first row seen for the path; later stages only set the
      // flag.
      known->conflicted = true;
      continue;
    }
    Submodule submodule{NotCheckedOut{}, path, std::string(columns[1]), columns[2] != "0"};
    const auto sub_folder = folder / path;
    std::error_code unexamined;
    // Without a .git entry of its own, rev-parse would climb to the enclosing repository and
    // report that one's HEAD as the submodule's. The entry may be a file or a folder, so only its
    // existence counts.
    if (std::filesystem::exists(std::filesystem::symlink_status(sub_folder / ".git", unexamined))) {
      auto head = git::run_git(program, sub_folder, {"rev-parse", "HEAD"});
      if (head) {
        submodule.state = CheckedOut{std::string(ulvo_base::trim_unicode_whitespace(ulvo_base::utf8_lossy(*head)))};
      } else {
        // A submodule whose HEAD cannot be read stays in the list with its own error, and the
        // others are still read.
        submodule.state = Unreadable{head.error().text()};
      }
    }
    submodules.push_back(std::move(submodule));
  }
  return submodules;
}

// Requires all four members with the right type and names the first one that fails. A value that
// is no object has no members, so it is refused at "name".
Result<LfsFile> parse_lfs_entry(const nlohmann::json& value) {
  auto member = [&](const char* key) -> const nlohmann::json* {
    if (!value.is_object()) return nullptr;
    auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
  };
  LfsFile file;
  const auto* name = member("name");
  if (!name || !name->is_string()) return fields::invalid_data(kUnreadListing, "name");
  file.name = name->get<std::string>();
  const auto* size = member("size");
  // Negative and fractional numbers are refused here, so the conversion to an unsigned 64-bit size
  // cannot wrap or round.
  if (!size || !size->is_number_unsigned()) return fields::invalid_data(kUnreadListing, "size");
  file.size = size->get<std::uint64_t>();
  const auto* checkout = member("checkout");
  if (!checkout || !checkout->is_boolean()) return fields::invalid_data(kUnreadListing, "checkout");
  file.checkout = checkout->get<bool>();
  const auto* downloaded = member("downloaded");
  if (!downloaded || !downloaded->is_boolean()) return fields::invalid_data(kUnreadListing, "downloaded");
  file.downloaded = downloaded->get<bool>();
  return file;
}

Result<std::vector<LfsFile>> read_lfs_files(const git::GitProgram& program, const std::filesystem::path& folder) {
  auto born = repo::head_born(program, folder);
  if (!born) return std::move(born).error();
  // Before the first commit HEAD names no commit whose files could be listed, so the answer is an
  // empty list instead of an error from git.
  if (!*born) return std::vector<LfsFile>{};
  // Without git-lfs, a user's help.autocorrect could make git wait, or run a guessed command in
  // its place; the listing fails at once instead.
  auto output = git::run_git(program, folder, {"-c", "help.autocorrect=never", "lfs", "ls-files", "--long", "--json"});
  if (!output) return std::move(output).error();
  return parse_lfs_files(*output);
}

}  // namespace

Result<std::vector<LfsFile>> parse_lfs_files(std::string_view output) {
  nlohmann::json document;
  // The JSON library reports malformed text by throwing; the exception is turned into an Error
  // here so that callers only deal with a Result.
  try {
    document = nlohmann::json::parse(output);
  } catch (const nlohmann::json::exception& error) {
    return Error(ErrorKind::Other, error.what());
  }
  std::vector<LfsFile> files;
  // A missing or null "files" means no files. The contains test has to come first, because
  // indexing a mutable document with an absent key would insert it.
  if (!document.is_object() || !document.contains("files") || document["files"].is_null()) return files;
  const auto& listed = document["files"];
  if (!listed.is_array()) return fields::invalid_data(kUnreadListing, listed.dump());
  for (const auto& value : listed) {
    auto file = parse_lfs_entry(value);
    if (!file) return std::move(file).error();
    files.push_back(std::move(file).value());
  }
  return files;
}

namespace {

Result<std::vector<recover::ReflogEntry>> read_reflog(const git::GitProgram& program,
                                                       const std::filesystem::path& folder) {
  auto born = repo::head_born(program, folder);
  if (!born) return std::move(born).error();
  if (!*born) return std::vector<recover::ReflogEntry>{};
  // With --date=unix the selector %gd carries the entry's time in seconds instead of its number,
  // which is where parse_reflog_entry takes the time from.
  auto listed = git::run_git_or_1(program, folder,
                                  log_runs::log_family_args({"reflog", "show", "-z", "--date=unix",
                                                             "--format=%H%x00%gd%x00%gs",
                                                             fmt::format("-n{}", kReflogLimit), "HEAD", "--"}));
  if (!listed) return std::move(listed).error();
  // This second run has no limit and prints one field per entry, so its record count is the length
  // of the whole reflog. With 250 entries and 200 listed, the newest gets 249 older ones and the
  // last listed gets 50.
  auto counted = git::run_git_or_1(program, folder,
                                   log_runs::log_family_args({"reflog", "show", "-z", "--format=%h", "HEAD", "--"}));
  if (!counted) return std::move(counted).error();
  auto count = recover::split_records(*counted, 1);
  if (!count) return std::move(count).error();
  auto records = recover::split_records(*listed, 3);
  if (!records) return std::move(records).error();
  std::vector<recover::ReflogEntry> entries;
  for (std::size_t position = 0; position < records->size(); ++position) {
    auto entry = recover::parse_reflog_entry((*records)[position], position, count->size());
    if (!entry) return std::move(entry).error();
    entries.push_back(std::move(entry).value());
  }
  return entries;
}

}  // namespace

// Builds one worktree at a time in `open`. A "worktree" attribute starts it, later attributes fill
// it in, and the empty piece between two NULs closes it.
Result<std::vector<Worktree>> parse_worktrees(std::string_view output) {
  std::vector<Worktree> worktrees;
  std::optional<Worktree> open;
  for (auto piece : fields::split(output, kNul)) {
    if (piece.empty()) {
      if (open) worktrees.push_back(std::move(*open));
      open.reset();
      continue;
    }
    // Only the first space separates name from value, so paths and reasons keep their own spaces.
    // An attribute without a space, such as "bare", gets an empty value.
    const auto space = piece.find(' ');
    const auto attribute = piece.substr(0, space);
    const std::string value(space == std::string_view::npos ? std::string_view() : piece.substr(space + 1));
    if (!open) {
      if (attribute != "worktree") return fields::invalid_data(kUnreadListing, piece);
      open = Worktree{value, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false};
    } else if (attribute == "HEAD") {
      open->head = value;
    } else if (attribute == "branch") {
      // "refs/heads/main" becomes "main", the prefix being 11 characters long; a ref outside
      // refs/heads/ is kept in full.
      open->branch = value.size() > 10 && value.starts_with("refs/heads/") ? value.substr(11) : value;
    } else if (attribute == "locked") {
      open->locked = value;
    } else if (attribute == "prunable") {
      open->prunable = value;
    } else if (attribute == "bare") {
      open->bare = true;
    } else if (attribute != "detached") {
      return fields::invalid_data(kUnreadListing, piece);
    }
  }
  // Keeps the last worktree when no empty piece closed it.
  if (open) worktrees.push_back(std::move(*open));
  return worktrees;
}

Places read_places(const git::GitProgram& program, const std::filesystem::path& folder) {
  // The sections are read at once: each has runs of its own, and none writes to the repository.
  Places places;
  // Each read assigns a different member of `places`, so they share no result. They hold
  // references to this function's locals and must therefore be finished before it returns.
  const std::function<void()> reads[] = {
      [&] { places.stashes = section(recover::read_stashes(program, folder)); },
      [&] { places.remotes = section(network::read_remotes(program, folder)); },
      [&] { places.worktrees = section(read_worktrees(program, folder)); },
      [&] { places.submodules = section(read_submodules(program, folder)); },
      [&] { places.lfs_files = section(read_lfs_files(program, folder)); },
      [&] { places.reflog = section(read_reflog(program, folder)); },
  };
  git::run_together(reads);
  return places;
}

}  // namespace ulvo_tree::places
