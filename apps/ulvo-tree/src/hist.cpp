/*
 * Reads the commit history, the log of one file and the refs by running git with fixed output
 * formats and parsing what it prints. Records are set apart by the byte 0x1e and fields by NUL, so
 * spaces, commas or quotes in a subject do not upset the split. Both log readers build their
 * command with log_args and pass the leading fields to parse_log_record. A failed git run, output
 * that is not UTF-8 or an unreadable record gives an error in place of a partial list. Nothing is
 * kept between calls.
 */
#include "apps/ulvo-tree/src/hist.h"

#include <fmt/format.h>

#include "apps/ulvo-tree/src/fields.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_tree::hist {
namespace {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;

// A log record begins with this byte while a ref record ends with it, so splitting leaves a blank
// piece at one end, which the loops skip.
constexpr char kRecordStart = '\x1e';
constexpr std::string_view kUnreadLogRecord = "an unread log record {}";
constexpr std::string_view kUnreadRef = "an unread ref {}";

// A user's log.showSignature=true would put gpg's text among the records; it is switched off
// for every log whose output is parsed.
const std::vector<std::string> kLogPrefix{"-c", "log.showSignature=false", "log"};

// The field order is the one parse_log_record reads by position: id, parents, author, author time
// in Unix seconds, subject, decorations. read_file_log repeats the first five, so a change of
// order has to be made there and in the parser too.
const std::string kHistoryFormat = "--format=%x1e%H%x00%P%x00%an%x00%at%x00%s%x00%D";

Error log_not_utf8() { return Error(ErrorKind::InvalidData, "a log that is not UTF-8"); }

bool only_white_space(std::string_view text) { return ulvo_base::trim_unicode_whitespace(text).empty(); }

// `-c` is an option of git itself and has to stand before the `log` verb, so the prefix goes first
// and a log's own arguments after it.
std::vector<std::string> log_args(std::initializer_list<std::string> rest) {
  std::vector<std::string> args = kLogPrefix;
  args.insert(args.end(), rest);
  return args;
}

// The id a hash search names, or empty when it names no commit. The text goes after
// --end-of-options so that a text beginning with "-" is a revision, never an option.
Result<std::string> commit_of_hash(const git::GitProgram& program, const std::filesystem::path& folder,
                                   const std::string& text) {
  // `^{commit}` follows a tag to its commit and turns down the id of a tree or blob. For text it
  // cannot resolve, rev-parse with --quiet prints nothing and ends with status 1, which counts
  // here as an empty answer and not as a failure.
  auto output = git::run_git_or_1(program, folder,
                                  {"rev-parse", "--verify", "--quiet", "--end-of-options", text + "^{commit}"});
  if (!output) return std::move(output).error();
  return std::string(ulvo_base::trim_unicode_whitespace(ulvo_base::utf8_lossy(*output)));
}

// Keeps git's order; a single unreadable record fails the whole page.
Result<std::vector<HistoryEntry>> parse_history(std::string_view output) {
  if (!ulvo_base::is_valid_utf8(output)) return log_not_utf8();
  const auto records = fields::split(output, std::string_view(&kRecordStart, 1));
  std::vector<HistoryEntry> entries;
  entries.reserve(records.size());
  std::vector<std::string_view> record_fields;
  for (auto piece : records) {
    if (only_white_space(piece)) continue;
    const auto record = fields::strip_line_feeds_end(piece);
    // The length is given because a view made from the bare literal would end at the NUL and be
    // empty.
    fields::split_into(record, std::string_view("\0", 1), record_fields);
    auto entry = parse_log_record(record_fields, record);
    if (!entry) return std::move(entry).error();
    entries.push_back(std::move(entry).value());
  }
  return entries;
}

// Git prints "-" in both columns for a binary file, which is no number and leaves the counts
// unset; "12" and "3" give 12 added and 3 removed.
LineCounts numstat_counts(std::string_view added, std::string_view removed) {
  auto a = fields::parse_unsigned(added);
  auto r = fields::parse_unsigned(removed);
  if (!a || !r) return std::nullopt;
  return std::pair{*a, *r};
}

}  // namespace

// "HEAD -> main, tag: v1, origin/main" gives main, v1 and origin/main. A bare "HEAD", printed when
// it is detached, is dropped because it names no branch or tag.
std::vector<std::string> collect_decorations(std::string_view decorations) {
  std::vector<std::string> names;
  if (decorations.empty()) return names;
  for (auto piece : fields::split(decorations, ", ")) {
    if (piece.empty() || piece == "HEAD") continue;
    while (piece.starts_with("HEAD -> ")) piece.remove_prefix(8);
    while (piece.starts_with("tag: ")) piece.remove_prefix(5);
    names.emplace_back(piece);
  }
  return names;
}

// Five fields are required and the sixth, the decorations, is optional, which lets both log
// formats share this parser. Id, author and subject are copied, as the views point into git's
// output; `record` is used for the error text.
Result<HistoryEntry> parse_log_record(const std::vector<std::string_view>& fields, std::string_view record) {
  if (fields.size() < 5) return fields::invalid_data_quoted(kUnreadLogRecord, record);
  auto time = fields::parse_signed(fields[3]);
  if (!time) return fields::invalid_data_quoted(kUnreadLogRecord, record);
  HistoryEntry entry{.oid = std::string(fields[0]),
                     .parents = fields::split_ids(fields[1]),
                     .author = std::string(fields[2]),
                     .time = *time,
                     .subject = std::string(fields[4]),
                     .decorations = {}};
  if (fields.size() > 5) entry.decorations = collect_decorations(ulvo_base::trim_unicode_whitespace_end(fields[5]));
  return entry;
}

Result<std::vector<HistoryEntry>> read_history(const git::GitProgram& program, const std::filesystem::path& folder,
                                               std::size_t skip, const std::optional<HistorySearch>& search) {
  std::vector<std::string> args;
  if (search && search->mode == SearchMode::Hash) {
    auto oid = commit_of_hash(program, folder, search->text);
    if (!oid) return std::move(oid).error();
    // A hash names at most one commit, so pages after the first are empty, as is the answer for
    // text that names none.
    if (oid->empty() || skip != 0) return std::vector<HistoryEntry>{};
    args = log_args({kHistoryFormat, "--max-count=1", *oid});
  } else {
    // --exclude acts on the --all that follows it, so it has to come before it; together they list
    // what the refs reach, leaving out refs/stash.
    args = log_args({"--topo-order", kHistoryFormat, fmt::format("--max-count={}", kHistoryPageSize),
                     fmt::format("--skip={}", skip), "--exclude=refs/stash", "--all"});
    if (search) {
      // The typed text is matched literally apart from case; without --fixed-strings a "." or "["
      // in a message search would act as a pattern.
      args.insert(args.end(), {"--regexp-ignore-case", "--fixed-strings"});
      switch (search->mode) {
        // The text is joined to its option, so one beginning with "-" remains that option's value.
        case SearchMode::Message: args.push_back("--grep=" + search->text); break;
        case SearchMode::Author: args.push_back("--author=" + search->text); break;
        case SearchMode::Content: args.push_back("-S" + search->text); break;
        case SearchMode::Hash: break;
      }
    }
  }
  auto output = git::run_git(program, folder, args);
  if (!output) return std::move(output).error();
  return parse_history(*output);
}

Result<std::vector<FileLogEntry>> read_file_log(const git::GitProgram& program, const std::filesystem::path& folder,
                                                const std::string& path) {
  auto output = git::run_git(program, folder,
                             log_args({"--follow", "--format=%x1e%H%x00%P%x00%an%x00%at%x00%s", "--numstat", "-z",
                                       "--", path}));
  if (!output) return std::move(output).error();
  if (!ulvo_base::is_valid_utf8(*output)) return log_not_utf8();

  const std::string_view nul("\0", 1);
  std::vector<FileLogEntry> entries;
  // The name the file has at the point the walk has reached, starting from the one asked for.
  std::string current_path = path;
  for (auto record : fields::split(*output, std::string_view(&kRecordStart, 1))) {
    if (record.empty()) continue;
    // The limit of six leaves the numstat text whole in the last piece, with its own NULs, to be
    // split again below.
    auto parts = fields::split(record, nul, 6);
    auto entry = parse_log_record({parts.begin(), parts.begin() + std::min<std::size_t>(parts.size(), 5)}, record);
    if (!entry) return std::move(entry).error();

    std::vector<std::string_view> numstat;
    if (parts.size() == 6) {
      for (auto piece : fields::split(fields::strip_line_feeds_start(parts[5]), nul)) {
        if (!piece.empty()) numstat.push_back(piece);
      }
    }
    FileLogEntry log_entry{std::move(entry).value(), std::nullopt, current_path, std::nullopt};
    if (!numstat.empty()) {
      auto columns = fields::split(numstat[0], "\t", 3);
      if (columns.size() >= 2) log_entry.counts = numstat_counts(columns[0], columns[1]);
      if (columns.size() == 3 && !columns[2].empty()) {
        log_entry.path = columns[2];
      } else {
        // With -z a rename leaves the path column empty and gives both paths as pieces of their own.
        if (numstat.size() < 3) return fields::invalid_data_quoted(kUnreadLogRecord, record);
        // For a rename of a.txt to b.txt the pieces are the counts, "a.txt" and "b.txt".
        log_entry.old_path = std::string(numstat[1]);
        log_entry.path = numstat[2];
      }
    }
    // The log runs from new to old, so commits further down know the file by its name before the
    // rename. An entry without numstat text takes its path from here.
    current_path = log_entry.old_path.value_or(log_entry.path);
    entries.push_back(std::move(log_entry));
  }
  return entries;
}

// "ahead 2, behind 3" gives {2, 3}, "ahead 2" gives {2, 0} and an empty text, a branch level with
// its upstream, gives {0, 0}. An unknown word or a bad number gives nothing.
std::optional<std::pair<std::uint64_t, std::uint64_t>> parse_track(std::string_view track) {
  std::pair<std::uint64_t, std::uint64_t> counts{0, 0};
  for (auto part : fields::split(track, ", ")) {
    if (part.empty()) continue;
    const auto space = part.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    auto value = fields::parse_unsigned(part.substr(space + 1));
    if (!value) return std::nullopt;
    const auto key = part.substr(0, space);
    if (key == "ahead") {
      counts.first = *value;
    } else if (key == "behind") {
      counts.second = *value;
    } else {
      return std::nullopt;
    }
  }
  return counts;
}

Result<std::vector<RefEntry>> read_refs(const git::GitProgram& program, const std::filesystem::path& folder) {
  auto output = git::run_git(
      program, folder,
      {"for-each-ref",
       "--format=%(refname)%00%(HEAD)%00%(upstream:short)%00%(upstream:track,nobracket)%00%(objecttype)%00"
       "%(objectname)%00%(*objectname)%00%(contents:subject)%00%(*subject)%00%(creatordate:unix)%1e",
       "refs/heads", "refs/remotes", "refs/tags"});
  if (!output) return std::move(output).error();
  if (!ulvo_base::is_valid_utf8(*output)) return fields::invalid_data_quoted(kUnreadRef, "not UTF-8");

  const auto records = fields::split(*output, std::string_view(&kRecordStart, 1));
  std::vector<RefEntry> refs;
  refs.reserve(records.size());
  std::vector<std::string_view> field;
  for (auto piece : records) {
    // Git ends each ref's line after the 0x1e, so the line feed turns up at the start of the next
    // piece.
    piece = fields::strip_line_feeds_start(piece);
    if (piece.empty()) continue;
    fields::split_into(piece, std::string_view("\0", 1), field);
    if (field.size() != 10) return fields::invalid_data_quoted(kUnreadRef, piece);

    RefEntry ref;
    const std::string_view name = field[0];
    if (name.starts_with("refs/heads/")) {
      ref.kind = RefKind::Branch;
      ref.short_name = name.substr(11);
    } else if (name.starts_with("refs/remotes/")) {
      // A remote's HEAD points at its default branch, which is listed under its own name.
      if (name.ends_with("/HEAD")) continue;
      ref.kind = RefKind::RemoteBranch;
      ref.short_name = name.substr(13);
    } else if (name.starts_with("refs/tags/")) {
      ref.kind = RefKind::TagRef;
      ref.short_name = name.substr(10);
    } else {
      continue;
    }
    ref.full_name = name;
    ref.is_head = field[1] == "*";
    if (!field[2].empty()) {
      ref.upstream = std::string(field[2]);
      // An upstream that was deleted keeps its name but has no counts, which tells it from one
      // that is level.
      if (field[3] != "gone") ref.ahead_behind = parse_track(field[3]);
    }
    // An annotated tag is an object of its own: the starred fields describe what it points to, and
    // the plain subject is the tag's message. A lightweight tag takes the other path, like a
    // branch.
    if (field[4] == "tag") {
      ref.oid = field[6];
      ref.subject = field[8];
      ref.tag_subject = std::string(field[7]);
    } else {
      ref.oid = field[5];
      ref.subject = field[7];
    }
    if (!field[9].empty()) {
      ref.date = fields::parse_signed(field[9]);
      if (!ref.date) return fields::invalid_data_quoted(kUnreadRef, piece);
    }
    refs.push_back(std::move(ref));
  }
  return refs;
}

}  // namespace ulvo_tree::hist
