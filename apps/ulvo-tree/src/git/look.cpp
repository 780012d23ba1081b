/*
 * Reads one commit or stash entry through several git runs, and later the diff of one file in it.
 * show_commit parses the header fields, takes the first parent or the empty tree as the base, and
 * joins two diffs against that base into a file list. show_stash adds the files of the stash's
 * third parent and marks each with that commit, and commit_file_diff follows the mark to read from
 * the right commit. commit_file_change serves callers without a file list: it works out the status
 * letter from which sides exist, then takes the same path. A failed step ends the read with its
 * error.
 */
#include "apps/ulvo-tree/src/git/look.h"

#include <fmt/format.h>

#include "apps/ulvo-tree/src/git/fields.h"
#include "apps/ulvo-tree/src/git/log_runs.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_tree::look {
namespace {

using ulvo_base::Result;

constexpr std::string_view kUnreadCommit = "an unread commit {}";
// The length is given because a view built from the literal alone would stop at the NUL and be
// empty.
const std::string_view kNul("\0", 1);

// With --quiet, rev-parse prints nothing for a name that does not resolve, so empty output means
// absent. Callers pass names such as "<commit>:<path>".
Result<bool> object_exists(const git::GitProgram& program, const std::filesystem::path& folder,
                           const std::string& name) {
  auto output = git::run_git_or_1(program, folder, {"rev-parse", "--verify", "--quiet", git::kEndOfOptions, name});
  if (!output) return std::move(output).error();
  return !output->empty();
}

// A root commit prints only a line break here, which the trim removes before the ids are split.
Result<std::vector<std::string>> parents_of(const git::GitProgram& program, const std::filesystem::path& folder,
                                            const std::string& revision) {
  auto output = log_runs::run_log_family(program, folder, {"show", "-s", "--format=%P", git::kEndOfOptions, revision, "--"});
  if (!output) return std::move(output).error();
  return fields::split_ids(ulvo_base::trim_unicode_whitespace(ulvo_base::utf8_lossy(*output)));
}

}  // namespace

// A merge is compared with its first parent only. A root commit has none, so the base is the id of
// an empty tree: hashing empty input yields it in the repository's own hash format, and without -w
// nothing is written. Every file of a root commit then shows as added.
Result<std::string> diff_base(const git::GitProgram& program, const std::filesystem::path& folder,
                              const std::vector<std::string>& parents) {
  if (!parents.empty()) return parents.front();
  auto output = git::run_git_with_input(program, folder, {"hash-object", "-t", "tree", "--stdin"}, "");
  if (!output) return std::move(output).error();
  return std::string(ulvo_base::trim_unicode_whitespace(ulvo_base::utf8_lossy(*output)));
}

// Each tuple holds the status letter, the new path and the old path, while git prints the old path
// first. "R100", "a.txt", "b.txt" thus becomes 'R', "b.txt", "a.txt".
Result<std::vector<std::tuple<char, std::string, std::optional<std::string>>>> parse_name_status(
    std::string_view bytes) {
  // Names are kept as their bytes, UTF-8 or not; every piece ends with a NUL, and output
  // without its last one was cut short.
  if (!bytes.empty() && bytes.back() != '\0') return fields::invalid_data(kUnreadCommit, ulvo_base::utf8_lossy(bytes));
  std::vector<std::string_view> pieces;
  for (auto piece : fields::split(bytes, kNul)) {
    // An empty piece must not get through: front() below needs at least one character.
    if (!piece.empty()) pieces.push_back(piece);
  }
  std::vector<std::tuple<char, std::string, std::optional<std::string>>> entries;
  for (std::size_t at = 0; at < pieces.size();) {
    const auto token = pieces[at++];
    // Only the letter is kept; the similarity score after it, as in "R100", is dropped.
    const char status = token.front();
    const bool two_paths = status == 'C' || status == 'R';
    // The index is already past the token. "R090" followed by a single path gives 1 + 2 > 2, an
    // error instead of a read beyond the end.
    if (at + (two_paths ? 2 : 1) > pieces.size()) return fields::invalid_data(kUnreadCommit, ulvo_base::utf8_lossy(token));
    if (two_paths) {
      entries.emplace_back(status, std::string(pieces[at + 1]), std::string(pieces[at]));
      at += 2;
    } else {
      entries.emplace_back(status, std::string(pieces[at]), std::nullopt);
      at += 1;
    }
  }
  return entries;
}

// The indexes follow the order of the placeholders in show_commit's format string, from %H at 0 to
// %B at 11; change both together.
Result<CommitDetails> parse_commit_details(std::string_view output) {
  auto piece = fields::split(output, kNul, 12);
  if (piece.size() < 12) return fields::invalid_data(kUnreadCommit, ulvo_base::utf8_lossy(ulvo_base::excerpt(output)));
  auto author_time = fields::parse_signed(piece[4]);
  if (!author_time) return fields::invalid_data(kUnreadCommit, ulvo_base::utf8_lossy(piece[4]));
  auto commit_time = fields::parse_signed(piece[7]);
  if (!commit_time) return fields::invalid_data(kUnreadCommit, ulvo_base::utf8_lossy(piece[7]));

  CommitDetails details;
  details.oid = piece[0];
  details.parents = fields::split_ids(piece[1]);
  details.author_name = ulvo_base::utf8_lossy(piece[2]);
  details.author_email = ulvo_base::utf8_lossy(piece[3]);
  details.author_time = *author_time;
  details.committer_name = ulvo_base::utf8_lossy(piece[5]);
  details.committer_email = ulvo_base::utf8_lossy(piece[6]);
  details.commit_time = *commit_time;
  details.decorations = ulvo_base::utf8_lossy(piece[8]);
  // 'N' is git's own letter for no signature, and it also stands in for an empty field, on which
  // front() would be undefined.
  details.signature = piece[9].empty() ? 'N' : piece[9].front();
  details.signer = ulvo_base::utf8_lossy(piece[10]);
  // A commit may hold text that is not UTF-8 whatever encoding it claims: it shows with
  // replacement characters.
  details.message = ulvo_base::trim_unicode_whitespace_end(ulvo_base::utf8_lossy(piece[11]));
  return details;
}

Result<CommitDetails> show_commit(const git::GitProgram& program, const std::filesystem::path& folder,
                                  const std::string& revision) {
  // The revision may be any text the user typed: after --end-of-options it is never an option.
  auto output = log_runs::run_log_family(
      program, folder,
      {"show", "-s", "--format=%H%x00%P%x00%an%x00%ae%x00%at%x00%cn%x00%ce%x00%ct%x00%D%x00%G?%x00%GS%x00%B",
       git::kEndOfOptions, revision, "--"});
  if (!output) return std::move(output).error();
  auto parsed = parse_commit_details(*output);
  if (!parsed) return parsed;
  CommitDetails details = std::move(parsed).value();

  auto base = diff_base(program, folder, details.parents);
  if (!base) return std::move(base).error();
  // This run gives the letters and the next one the line counts. Both need the same base, revision
  // and -M, or a rename found by one would be a delete and an add in the other and the paths would
  // not match up.
  auto names = git::run_git(program, folder,
                            {"diff", "--name-status", "-z", "-M", git::kEndOfOptions, *base, revision, "--"});
  if (!names) return std::move(names).error();
  auto numstat = git::run_git(program, folder,
                              {"diff", "--numstat", "-z", "-M", git::kEndOfOptions, *base, revision, "--"});
  if (!numstat) return std::move(numstat).error();
  auto counts = status::parse_numstat(*numstat);
  if (!counts) return std::move(counts).error();
  auto entries = parse_name_status(*names);
  if (!entries) return std::move(entries).error();
  for (auto& [letter, path, old_path] : *entries) {
    // Looked up by the new path; a file without an entry keeps default counts.
    auto found = counts->find(path);
    details.files.push_back(ChangedFile{letter, path, old_path,
                                        found == counts->end() ? status::LineCounts() : found->second, std::nullopt});
  }
  return details;
}

Result<CommitDetails> show_stash(const git::GitProgram& program, const std::filesystem::path& folder,
                                 const std::string& revision) {
  auto stash = show_commit(program, folder, revision);
  if (!stash) return stash;
  // Git gives a stash a third parent only when untracked files were stashed too. That commit is a
  // root, so its files come back as added.
  if (stash->parents.size() >= 3) {
    const std::string untracked_commit = stash->parents[2];
    auto untracked = show_commit(program, folder, untracked_commit);
    if (!untracked) return untracked;
    for (auto& file : untracked->files) {
      file.source_commit = untracked_commit;
      stash->files.push_back(std::move(file));
    }
  }
  return stash;
}

Result<diff::FileDiff> commit_file_diff(const git::GitProgram& program, const std::filesystem::path& folder,
                                        const std::string& revision, const std::vector<std::string>& parents,
                                        const ChangedFile& file) {
  // A stash's untracked files live in a commit of their own: their diff is read from it.
  std::string commit = revision;
  std::vector<std::string> commit_parents = parents;
  if (file.source_commit) {
    commit = *file.source_commit;
    // The parents passed in belong to the stash; used here, they would set the untracked file
    // against the wrong base.
    auto source_parents = parents_of(program, folder, commit);
    if (!source_parents) return std::move(source_parents).error();
    commit_parents = std::move(source_parents).value();
  }
  auto base = diff_base(program, folder, commit_parents);
  if (!base) return std::move(base).error();
  auto args = diff::diff_args(diff::WhitespaceMode::Exact);
  args.insert(args.end(), {"-M", git::kEndOfOptions, *base, commit, "--", file.path});
  // Git applies the path limit before it looks for renames, so with the new path alone a rename
  // would show as a plain add.
  if (file.old_path) args.push_back(*file.old_path);
  auto output = git::run_git(program, folder, args);
  if (!output) return std::move(output).error();
  // A rename from a.txt to b.txt reads "<base>:a.txt" before and "<commit>:b.txt" after. An added
  // file has no before, a deleted one no after.
  std::optional<std::string> before;
  if (file.status != 'A') before = fmt::format("{}:{}", *base, file.old_path.value_or(file.path));
  diff::NewSide after = diff::AbsentSide{};
  if (file.status != 'D') after = diff::ObjectSide{fmt::format("{}:{}", commit, file.path)};
  return diff::parse_file_diff(program, folder, std::move(output).value(), file.path, before, after);
}

Result<diff::FileDiff> commit_file_change(const git::GitProgram& program, const std::filesystem::path& folder,
                                          const std::string& revision, const std::vector<std::string>& parents,
                                          const std::string& path, const std::optional<std::string>& old_path) {
  auto base = diff_base(program, folder, parents);
  if (!base) return std::move(base).error();
  auto before = object_exists(program, folder, fmt::format("{}:{}", *base, old_path.value_or(path)));
  if (!before) return std::move(before).error();
  auto after = object_exists(program, folder, fmt::format("{}:{}", revision, path));
  if (!after) return std::move(after).error();
  // The order matters: a missing before side gives 'A' even when an old path was passed, and a
  // missing after side gives 'D'. 'R' therefore needs both sides to exist.
  const char status = !*before ? 'A' : !*after ? 'D' : old_path ? 'R' : 'M';
  return commit_file_diff(program, folder, revision, parents, ChangedFile{status, path, old_path, {}, std::nullopt});
}

}  // namespace ulvo_tree::look
