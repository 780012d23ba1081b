#include "apps/ulvo-tree/src/git/repo.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/process.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_tree::repo {
namespace {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;
using ulvo_base::Status;

constexpr std::string_view kTarget = "ulvo_tree::repo";

std::string shown(const std::filesystem::path& path) { return ulvo_base::utf8_lossy(path.native()); }

bool is_continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Where the first bad sequence starts and how long it is; no length when the bytes end inside a
// sequence that could still have been completed.
struct Utf8Fault {
  std::size_t index;
  std::optional<std::size_t> length;
};

std::optional<Utf8Fault> first_utf8_fault(std::string_view bytes) {
  const std::size_t size = bytes.size();
  auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  std::size_t i = 0;
  while (i < size) {
    std::uint8_t first = at(i);
    if (first < 0x80) {
      ++i;
      continue;
    }
    std::size_t width = first >= 0xC2 && first <= 0xDF ? 2 : first >= 0xE0 && first <= 0xEF ? 3
                        : first >= 0xF0 && first <= 0xF4                                 ? 4
                                                                                         : 0;
    if (width == 0) return Utf8Fault{i, 1};
    if (i + 1 >= size) return Utf8Fault{i, std::nullopt};
    std::uint8_t second = at(i + 1);
    std::uint8_t low = 0x80, high = 0xBF;
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
    if (second < low || second > high) return Utf8Fault{i, 1};
    for (std::size_t k = 2; k < width; ++k) {
      if (i + k >= size) return Utf8Fault{i, std::nullopt};
      if (!is_continuation(at(i + k))) return Utf8Fault{i, k};
    }
    i += width;
  }
  return std::nullopt;
}

Result<std::string> rev_parse_text(const git::GitProgram& program, const std::filesystem::path& folder,
                                   const std::vector<std::string>& args) {
  auto out = git::run_git(program, folder, args);
  if (!out) return out.error();
  return output_text(*out);
}

Result<std::filesystem::path> real_path(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return Error::from_errno(errno);
  return std::filesystem::path(resolved.get());
}

// The four folders' texts of an open: whether the repository is bare, its top folder, git
// directory and common directory.
struct RepoTexts {
  std::string bare, top, git_dir, common;
};

// The four questions asked one by one, each run's failure ending the open: the bare check comes
// first so that a bare repository gets its own text, not the failure of --show-toplevel.
Result<RepoTexts> ask_one_by_one(const git::GitProgram& program, const std::filesystem::path& folder) {
  RepoTexts texts;
  auto bare = rev_parse_text(program, folder, {"rev-parse", "--is-bare-repository"});
  if (!bare) return bare.error();
  texts.bare = std::move(*bare);
  if (texts.bare == "true") return texts;
  auto top = rev_parse_text(program, folder, {"rev-parse", "--show-toplevel"});
  if (!top) return top.error();
  auto git_dir = rev_parse_text(program, folder, {"rev-parse", "--absolute-git-dir"});
  if (!git_dir) return git_dir.error();
  auto common = rev_parse_text(program, folder, {"rev-parse", "--path-format=absolute", "--git-common-dir"});
  if (!common) return common.error();
  texts.top = std::move(*top);
  texts.git_dir = std::move(*git_dir);
  texts.common = std::move(*common);
  return texts;
}

// The four questions in one run, which answers them a line each in the order asked; nothing when
// that run fails or its answer is not four such lines (a path holding a line feed), so that the
// runs one by one give the answer and every error exactly as they always did. A bare repository
// fails here, at --show-toplevel.
std::optional<RepoTexts> ask_at_once(const git::GitProgram& program, const std::filesystem::path& folder) {
  auto output = git::capture_git(program, folder,
                                 {"rev-parse", "--is-bare-repository", "--show-toplevel", "--absolute-git-dir",
                                  "--path-format=absolute", "--git-common-dir"});
  if (!output || !output->status.success()) return std::nullopt;
  auto text = output_text(output->out);
  if (!text) return std::nullopt;
  std::vector<std::string> lines;
  for (std::size_t at = 0;;) {
    const std::size_t end = text->find('\n', at);
    lines.push_back(text->substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  if (lines.size() != 4 || lines[0] != "false") return std::nullopt;
  return RepoTexts{std::move(lines[0]), std::move(lines[1]), std::move(lines[2]), std::move(lines[3])};
}

// Every later run starts in the top folder and lets git find the repository from there. A top
// folder that is not where the open began (core.worktree naming a folder elsewhere) may lead git
// to another repository, one that holds that folder: such an open is refused rather than shown
// with the other repository's state, and changed by its runs. When git finds no repository there
// at all (a git folder kept apart, as dotfiles are), the later runs name the git folder.
Status check_found_from_top(const git::GitProgram& program, const std::filesystem::path& folder,
                            const RepoPaths& paths) {
  auto began = real_path(folder.string());
  if (began && *began == paths.work_tree) return {};
  auto found = rev_parse_text(program, paths.work_tree, {"rev-parse", "--absolute-git-dir"});
  if (!found && found.error().text().find("not a git repository") != std::string::npos &&
      !git::kept_git_dir_for(paths.work_tree)) {
    git::keep_git_dir_for(paths.work_tree, paths.git_dir);
    found = rev_parse_text(program, paths.work_tree, {"rev-parse", "--absolute-git-dir"});
  }
  if (!found) {
    return Error(ErrorKind::Unsupported, fmt::format("Git finds no repository from its work tree {}: {}",
                                                     shown(paths.work_tree), found.error().text()));
  }
  auto real_found = real_path(*found);
  if (real_found && *real_found == paths.git_dir) return {};
  return Error(ErrorKind::Unsupported, fmt::format("its work tree {} is found by Git as part of {}, not {}",
                                                   shown(paths.work_tree), *found, shown(paths.git_dir)));
}

}  // namespace

Result<std::string> decode_utf8(std::string_view bytes) {
  auto fault = first_utf8_fault(bytes);
  if (!fault) return std::string(bytes);
  if (fault->length) {
    return Error(ErrorKind::Other,
                 fmt::format("invalid utf-8 sequence of {} bytes from index {}", *fault->length, fault->index));
  }
  return Error(ErrorKind::Other, fmt::format("incomplete utf-8 byte sequence from index {}", fault->index));
}

Result<std::string> output_text(std::string_view bytes) {
  auto text = decode_utf8(bytes);
  if (!text) return text;
  std::string& value = *text;
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return text;
}

Result<RepoPaths> open_repo(const git::GitProgram& program, const std::filesystem::path& folder) {
  std::optional<RepoTexts> texts = ask_at_once(program, folder);
  if (!texts) {
    auto asked = ask_one_by_one(program, folder);
    if (!asked) return asked.error();
    texts = std::move(*asked);
  }
  if (texts->bare == "true") return Error(ErrorKind::Unsupported, fmt::format("{} is a bare repository", shown(folder)));

  RepoPaths paths;
  auto real_top = real_path(texts->top);
  if (!real_top) return real_top.error();
  paths.work_tree = std::move(*real_top);
  auto real_git_dir = real_path(texts->git_dir);
  if (!real_git_dir) return real_git_dir.error();
  paths.git_dir = std::move(*real_git_dir);
  auto real_common = real_path(texts->common);
  if (!real_common) return real_common.error();
  paths.common_dir = std::move(*real_common);
  if (auto checked = check_found_from_top(program, folder, paths); !checked) return checked.error();

  ulvo_base::log::info(kTarget, "tree: opened {}", shown(paths.work_tree));
  return paths;
}

ulvo_base::Status init_repo(const git::GitProgram& program, const std::filesystem::path& folder) {
  if (auto ran = git::run_git(program, folder, {"init", "--quiet"}); !ran) return std::move(ran).error();
  return {};
}

Result<bool> head_born(const git::GitProgram& program, const std::filesystem::path& folder) {
  auto commit = git::run_git_or_1(program, folder, {"rev-parse", "--verify", "-q", "HEAD"});
  if (!commit) return commit.error();
  if (!commit->empty()) return true;

  // A detached HEAD without a commit exits 1 here, which run_git reports as an error.
  auto symbolic = git::run_git(program, folder, {"symbolic-ref", "-q", "HEAD"});
  if (!symbolic) return symbolic.error();
  if (!ulvo_base::is_valid_utf8(*symbolic)) return Error(ErrorKind::Other, "HEAD names a ref that is not UTF-8");
  std::string ref = std::move(*symbolic);
  if (!ref.empty() && ref.back() == '\n') ref.pop_back();

  // Run without a runner: an empty answer with exit 0 is the meaning here, and any output (a ref
  // below the name, such as x/y for x) says the branch cannot simply begin.
  auto listed = git::capture_git(program, folder, {"for-each-ref", "--format=%(refname)", ref});
  if (!listed) return listed.error();
  if (ref.starts_with("refs/heads/") && listed->status.success() && listed->out.empty() && listed->err.empty()) {
    return false;
  }
  std::string message = fmt::format("HEAD names {}: no commit, and no branch yet to begin", ref);
  std::string err = ulvo_base::utf8_lossy(listed->err);
  std::string_view said = ulvo_base::trim_unicode_whitespace(err);
  if (!said.empty()) message = fmt::format("{}; Git says {}", message, said);
  return Error(ErrorKind::Other, std::move(message));
}

}  // namespace ulvo_tree::repo
