/*
 * Reads stashes and reflog entries, and works out beforehand what a clean, a branch move or a
 * branch delete would take away. Output of the stash and reflog lists is cut by split_records into
 * views on the output text, and the entry parsers copy those into owned strings. A clean preview
 * is built in stages: paths are listed, folders are walked, file states are recorded, and only
 * then are the removals counted. The functions here change nothing in the repository; they return
 * lists and snapshots, or an error as soon as one step fails.
 */
#include "apps/ulvo-tree/src/git/recover.h"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/git/fields.h"
#include "apps/ulvo-tree/src/git/log_runs.h"
#include "apps/ulvo-tree/src/git/file_state.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_tree::recover {
namespace {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;
using ulvo_base::Status;

constexpr std::string_view kUnreadRecord = "an unread record {}";
const std::string_view kNul("\0", 1);

// Serves error texts: puts a broken record's fields on one line, separated by spaces.
std::string joined(const std::vector<std::string_view>& pieces) {
  std::string text;
  for (auto piece : pieces) {
    if (!text.empty()) text.push_back(' ');
    text.append(piece);
  }
  return text;
}

// Copies every line, because callers pass a temporary string that is gone once the call ends.
std::vector<std::string> text_lines(std::string_view text) {
  std::vector<std::string> result;
  for (auto line : fields::lines(text)) result.emplace_back(line);
  return result;
}

// Records each listed file as it is now, so that the removal can refuse when one was rewritten
// while the question stood.
Status record_seen(const std::filesystem::path& folder, CleanPreview& preview) {
  // The states are read from the finished file list and stored in its order, so `files` must not
  // be reordered or extended afterwards.
  auto seen = file_state::read_file_states(folder, preview.files);
  if (!seen) return seen.error();
  preview.seen = std::move(seen).value();
  return {};
}

// Appends to `files` every untracked file git lists below one folder that clean would remove.
Status list_folder_files(const git::GitProgram& program, const std::filesystem::path& folder,
                         const std::string& relative, bool include_ignored, std::vector<std::string>& files) {
  std::vector<std::string> args{"ls-files", "--others", "-z"};
  // On its own, --others lists ignored files too; the standard exclude rules are added only when
  // those files are to stay.
  if (!include_ignored) args.push_back("--exclude-standard");
  args.insert(args.end(), {"--", relative});
  auto output = git::run_git(program, folder, args);
  if (!output) return std::move(output).error();
  // Names are kept as their bytes, UTF-8 or not, so that the clean removes exactly these files.
  if (!output->empty() && output->back() != '\0') return fields::invalid_data(kUnreadRecord, ulvo_base::utf8_lossy(*output));
  for (auto piece : fields::split(*output, kNul)) {
    // A nested repository shows as its folder, with a trailing "/": it is never removed.
    if (!piece.empty() && !piece.ends_with('/')) files.emplace_back(piece);
  }
  return {};
}

int octal_digit(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }

// A folder itself, not a link to one.
bool is_real_folder(const std::filesystem::path& path) {
  std::error_code unexamined;
  return std::filesystem::is_directory(std::filesystem::symlink_status(path, unexamined));
}

}  // namespace

// `older` counts from the old end, so it holds still when entries are added: with 10 entries,
// position 2 has 7 older ones, and after one more entry the same one is at position 3 of 11, still
// with 7.
bool places_entry_eq(const ReflogEntry& a, const ReflogEntry& b) {
  return a.oid == b.oid && a.subject == b.subject && a.time == b.time && a.older == b.older;
}

// The returned views point into `output`, so the caller has to keep that text alive while it uses
// the records.
Result<std::vector<std::vector<std::string_view>>> split_records(std::string_view output, std::size_t size) {
  std::vector<std::vector<std::string_view>> records;
  if (output.empty()) return records;
  // Every record ends with a NUL: output without its last one was cut short.
  if (output.back() != '\0') return fields::invalid_data(kUnreadRecord, ulvo_base::utf8_lossy(ulvo_base::excerpt(output)));
  // Only the final NUL is dropped, so an empty last field survives: three fields "a", "b" and ""
  // still make one record of three.
  auto pieces = fields::split(output.substr(0, output.size() - 1), kNul);
  // The test for zero comes first, as it guards the remainder. A field count that does not divide
  // evenly means fields would shift from one record into the next, so nothing is returned.
  if (size == 0 || pieces.size() % size != 0) return fields::invalid_data(kUnreadRecord, ulvo_base::utf8_lossy(ulvo_base::excerpt(output)));
  for (std::size_t at = 0; at < pieces.size(); at += size) {
    records.emplace_back(pieces.begin() + static_cast<std::ptrdiff_t>(at),
                         pieces.begin() + static_cast<std::ptrdiff_t>(at + size));
  }
  return records;
}

std::pair<std::string, std::string> split_stash_subject(std::string_view subject) {
  std::string_view rest;
  if (subject.starts_with("WIP on ")) {
    rest = subject.substr(7);
  } else if (subject.starts_with("On ")) {
    rest = subject.substr(3);
  } else {
    return {"", std::string(subject)};
  }
  // A branch name can hold neither a colon nor a space, so the first ": " is the separator and
  // later ones belong to the message. "WIP on main: abc fix: typo" gives "main" and "abc fix:
  // typo". Without a separator the whole subject becomes the message.
  const auto colon = rest.find(": ");
  if (colon == std::string_view::npos) return {"", std::string(subject)};
  return {std::string(rest.substr(0, colon)), std::string(rest.substr(colon + 2))};
}

// Expects the fields in the order read_stashes asks for them: id, committer time, subject.
Result<StashEntry> parse_stash_entry(const std::vector<std::string_view>& record) {
  if (record.size() != 3) return fields::invalid_data("an unread stash {}", ulvo_base::utf8_lossy(joined(record)));
  auto time = fields::parse_signed(record[1]);
  if (!time) return fields::invalid_data("an unread stash {}", record[1]);
  // A message that is not UTF-8 shows with replacement characters rather than failing the list.
  auto [branch, message] = split_stash_subject(ulvo_base::utf8_lossy(record[2]));
  return StashEntry{std::string(record[0]), *time, std::move(branch), std::move(message)};
}

// One unreadable stash fails the whole list. Skipping it would shift the later ones, whose
// position is their number in stash@{n}.
Result<std::vector<StashEntry>> read_stashes(const git::GitProgram& program, const std::filesystem::path& folder) {
  auto output = log_runs::run_log_family(program, folder, {"stash", "list", "-z", "--format=%H%x00%ct%x00%gs"});
  if (!output) return std::move(output).error();
  auto records = split_records(*output, 3);
  if (!records) return std::move(records).error();
  std::vector<StashEntry> stashes;
  for (const auto& record : *records) {
    auto entry = parse_stash_entry(record);
    if (!entry) return std::move(entry).error();
    stashes.push_back(std::move(entry).value());
  }
  return stashes;
}

Result<ReflogEntry> parse_reflog_entry(const std::vector<std::string_view>& record, std::size_t position,
                                       std::uint64_t count) {
  if (record.size() != 3) return fields::invalid_data(kUnreadRecord, ulvo_base::utf8_lossy(joined(record)));
  std::string_view selector = record[1];
  std::optional<std::int64_t> time;
  // The prefix takes 6 characters and the brace 1, so a size above 7 leaves at least one character
  // for the time. In "HEAD@{1700000000}", 17 characters long, the 10 after the prefix are parsed.
  if (selector.starts_with("HEAD@{") && selector.ends_with('}') && selector.size() > 7) {
    time = fields::parse_signed(selector.substr(6, selector.size() - 7));
  }
  if (!time) return fields::invalid_data(kUnreadRecord, selector);
  // Keeps the unsigned subtraction below from wrapping around when the position lies outside the
  // count.
  if (position + 1 > count) return fields::invalid_data(kUnreadRecord, "the reflog grew");
  // The selector is rebuilt from the position because the one git printed holds a time. Doubled
  // braces are literal ones in the format, so position 3 gives "HEAD@{3}".
  return ReflogEntry{std::string(record[0]), fmt::format("HEAD@{{{}}}", position), ulvo_base::utf8_lossy(record[2]), *time,
                     count - position - 1};
}

std::string path_text(std::string_view bytes) {
  return std::string(ulvo_base::trim_unicode_whitespace(ulvo_base::utf8_lossy(bytes)));
}

// Copies plain bytes and decodes backslash escapes, either one letter or exactly three octal
// digits. The result is raw bytes, since one character outside ASCII may be spread over several
// octal escapes.
std::optional<std::string> unquote_c_path(std::string_view quoted) {
  std::string bytes;
  for (std::size_t at = 0; at < quoted.size(); ++at) {
    const char c = quoted[at];
    if (c != '\\') {
      bytes.push_back(c);
      continue;
    }
    // A backslash as the last character has nothing to escape, so the name does not read.
    if (++at == quoted.size()) return std::nullopt;
    const char escape = quoted[at];
    switch (escape) {
      case '"': bytes.push_back('"'); continue;
      case '\\': bytes.push_back('\\'); continue;
      case 'a': bytes.push_back('\a'); continue;
      case 'b': bytes.push_back('\b'); continue;
      case 'f': bytes.push_back('\f'); continue;
      case 'n': bytes.push_back('\n'); continue;
      case 'r': bytes.push_back('\r'); continue;
      case 't': bytes.push_back('\t'); continue;
      case 'v': bytes.push_back('\v'); continue;
      default: break;
    }
    // A first digit of at most 3 keeps the value within one byte, as \377 is 255. Two more
    // characters have to follow before they are looked at.
    if (escape < '0' || escape > '3' || at + 2 >= quoted.size()) return std::nullopt;
    const int middle = octal_digit(quoted[at + 1]);
    const int last = octal_digit(quoted[at + 2]);
    if (middle < 0 || last < 0) return std::nullopt;
    // For \303 this is 3 * 64 + 0 * 8 + 3 = 195, the first byte of an accented letter in UTF-8.
    bytes.push_back(static_cast<char>((escape - '0') * 64 + middle * 8 + last));
    // Skips the two digits just used; the loop's own step moves past the first one.
    at += 2;
  }
  return bytes;
}

Result<CleanPreview> clean_preview(const git::GitProgram& program, const std::filesystem::path& folder,
                                   bool include_ignored) {
  // The dry run -n only prints. Turning quotePath off leaves bytes outside ASCII unescaped, yet
  // names with quotes or control characters still arrive quoted and are decoded by the parser.
  std::vector<std::string> args{"-c", "core.quotePath=false", "clean", "-n", "-d"};
  if (include_ignored) args.push_back("-x");
  auto output = git::run_git(program, folder, args);
  if (!output) return std::move(output).error();
  // Git names an untracked folder with a single line, so the callback expands it: ls-files
  // supplies the files below it and the walk supplies the folders, including empty ones that
  // ls-files does not show.
  auto preview = parse_clean_preview(*output, [&](const std::string& path, CleanPreview& preview) -> Status {
    if (auto listed = list_folder_files(program, folder, path, include_ignored, preview.files); !listed) return listed;
    return walk_clean_folder(folder, path, preview.folders);
  }, folder);
  if (!preview) return preview;
  // File states and the count need the complete lists, so both steps wait until parsing has ended.
  if (auto recorded = record_seen(folder, *preview); !recorded) return recorded.error();
  preview->removals = clean_count(*preview);
  return preview;
}

// Counts all files plus the folders that are no listed path's direct parent. With the file "a/x"
// and the folders "a/b/" and "a/", the parent "a/" is noted, "a/b/" is not, and the result is 2.
std::size_t clean_count(const CleanPreview& preview) {
  // A removed folder's subfolders are listed too, so a folder holds listed paths exactly when it
  // is the folder right above one of them.
  std::unordered_set<std::string_view> holding;
  auto note_parent = [&](std::string_view path) {
    // A folder's own trailing slash has to go first, or the search would find the folder itself
    // instead of its parent. The parent keeps its slash so that it compares equal to an entry of
    // `folders`.
    if (path.ends_with('/')) path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) holding.insert(path.substr(0, slash + 1));
  };
  for (const auto& file : preview.files) note_parent(file);
  for (const auto& folder : preview.folders) note_parent(folder);
  const auto empty = std::count_if(preview.folders.begin(), preview.folders.end(),
                                   [&](const std::string& folder) { return !holding.contains(folder); });
  return preview.files.size() + static_cast<std::size_t>(empty);
}

// Leaves `seen` empty and `removals` at 0; the preview is whole only after record_clean_states has
// run on it.
Result<CleanPreview> folder_clean_listing(const git::GitProgram& program, const std::filesystem::path& folder,
                                          const std::string& relative) {
  CleanPreview preview;
  if (auto listed = list_folder_files(program, folder, relative, false, preview.files); !listed) return listed.error();
  if (auto walked = walk_clean_folder(folder, relative, preview.folders); !walked) return walked.error();
  return preview;
}

Status record_clean_states(const std::filesystem::path& folder, CleanPreview& preview) {
  // When a state cannot be read, the count is left as it was and the error is returned.
  if (auto recorded = record_seen(folder, preview); !recorded) return recorded;
  preview.removals = clean_count(preview);
  return {};
}

Result<CleanPreview> parse_clean_preview(std::string_view output, const FolderLister& list_folder,
                                         const std::filesystem::path& folder) {
  CleanPreview preview;
  for (auto line : fields::lines(output)) {
    // Git's notes on nested repositories it skips say "Would skip repository": not removals.
    if (!line.starts_with("Would remove ")) continue;
    // 13 is the length of "Would remove " with its trailing space.
    const auto rest = line.substr(13);
    std::string path(rest);
    // At least two characters are needed, so that a lone quote is not taken for both the opening
    // and the closing one.
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
      auto unquoted = unquote_c_path(rest.substr(1, rest.size() - 2));
      if (!unquoted) return fields::invalid_data(kUnreadRecord, ulvo_base::utf8_lossy(rest));
      path = std::move(*unquoted);
    }
    // Git names an empty folder inside a folder that holds a nested repository without its "/":
    // what decides is what the path is on disk.
    if (!path.ends_with('/') && is_real_folder(folder / path)) path.push_back('/');
    if (!path.ends_with('/')) {
      preview.files.push_back(std::move(path));
      continue;
    }
    // From here on the path ends in "/", which the lister relies on when it appends names to it.
    if (auto listed = list_folder(path, preview); !listed) return listed.error();
  }
  return preview;
}

// Goes depth first and adds a folder only after everything below it, so removing in list order
// meets each folder after its subfolders. `relative` has to end in "/", because child paths are
// formed by plain appending.
Status walk_clean_folder(const std::filesystem::path& repo_folder, const std::string& relative,
                         std::vector<std::string>& folders) {
  namespace fs = std::filesystem;
  const fs::path here = repo_folder / relative;
  std::error_code error;
  fs::directory_iterator entries(here, error);
  if (error) return Error::from_errno(error.value(), here.string());
  for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) return Error::from_errno(error.value(), here.string());
    // The status is that of the entry itself, so a link to a folder is not followed; this keeps
    // the walk inside the tree and out of link cycles.
    const auto status = entries->symlink_status(error);
    if (error) return Error::from_errno(error.value(), entries->path().string());
    const std::string name = entries->path().filename().string();
    if (!fs::is_directory(status)) continue;
    std::error_code unexamined;
    // A nested repository: never walked into, never removed.
    if (fs::exists(fs::symlink_status(entries->path() / ".git", unexamined))) continue;
    if (auto walked = walk_clean_folder(repo_folder, relative + name + "/", folders); !walked) return walked;
  }
  // A failed increment turns the iterator into the end iterator and leaves the loop, so the error
  // has to be looked at once more. Otherwise a partly read folder would pass as complete.
  if (error) return Error::from_errno(error.value(), here.string());
  folders.push_back(relative);
  return {};
}

Status check_no_staged(const git::GitProgram& program, const std::filesystem::path& folder) {
  auto output = git::run_git(program, folder, {"diff", "--cached", "--name-only", "-z"});
  if (!output) return std::move(output).error();
  // With --name-only, any output at all means at least one path in the index differs from HEAD.
  if (!output->empty()) return git::refusal("staged changes would be lost; commit or unstage them first");
  return {};
}

Result<HeadSnapshot> head_snapshot(const git::GitProgram& program, const std::filesystem::path& folder) {
  // For a detached HEAD, symbolic-ref -q prints nothing and exits with 1, an expected answer here;
  // the empty text then leaves `branch` unset.
  auto ref = git::run_git_or_1(program, folder, {"symbolic-ref", "-q", "HEAD"});
  if (!ref) return std::move(ref).error();
  HeadSnapshot snapshot;
  if (auto branch = path_text(*ref); !branch.empty()) snapshot.branch = std::move(branch);
  // --verify makes git fail when HEAD names no commit yet, so a snapshot always carries an id.
  auto head = git::run_git(program, folder, {"rev-parse", "--verify", "HEAD"});
  if (!head) return std::move(head).error();
  snapshot.head_oid = path_text(*head);
  return snapshot;
}

Result<MovePreview> commits_leaving(const git::GitProgram& program, const std::filesystem::path& folder,
                                    const std::string& target) {
  // Staged changes are refused before anything is listed, so a preview is only given when the
  // index matches HEAD.
  if (auto clean = check_no_staged(program, folder); !clean) return clean.error();
  auto snapshot = head_snapshot(program, folder);
  if (!snapshot) return std::move(snapshot).error();
  // The target may be any text: after --end-of-options it is a revision, never an option.
  auto log = log_runs::run_log_family(
      program, folder,
      {"log", "--format=%h %s", git::kEndOfOptions, fmt::format("{}..{}", target, snapshot->head_oid), "--"});
  if (!log) return std::move(log).error();
  return MovePreview{snapshot->head_oid, target, text_lines(path_text(*log)), snapshot->branch};
}

Result<DropPreview> commits_dropped(const git::GitProgram& program, const std::filesystem::path& folder,
                                    const std::string& branch) {
  // The full ref name keeps a tag or another ref with the same short name from being picked.
  const std::string ref = "refs/heads/" + branch;
  auto oid = git::run_git(program, folder, {"rev-parse", "--verify", git::kEndOfOptions, ref});
  if (!oid) return std::move(oid).error();
  DropPreview preview{branch, path_text(*oid), {}};
  // Refnames hold no glob characters, so the exclusion names this branch alone.
  auto log = log_runs::run_log_family(
      program, folder, {"log", "--format=%h %s", preview.oid, "--not", "--exclude=" + ref, "--all", "--"});
  if (!log) return std::move(log).error();
  preview.commits = text_lines(path_text(*log));
  return preview;
}

}  // namespace ulvo_tree::recover
