#pragma once
// History reads: one page of the repository's history (or of a search in it), the log of one
// file across renames, the ref list of the Branches tab, and the splitting of a commit's
// decoration text into ref names. Blocking; run them off the UI thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/ulvo-tree/src/git/git.h"
#include "apps/ulvo-tree/src/git/status.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_tree::hist {

// Lines added and removed; none for a binary change.
using LineCounts = status::LineCounts;

// The entries of one history page.
inline constexpr std::size_t kHistoryPageSize = 2000;

struct HistoryEntry {
  std::string oid;
  std::vector<std::string> parents;  // empty for a root commit
  std::string author;
  std::int64_t time = 0;  // author time, seconds since the Unix epoch
  std::string subject;
  std::vector<std::string> decorations;  // ref names pointing at the commit

  bool operator==(const HistoryEntry&) const = default;
};

enum class FindMode : std::uint8_t { Message = 0, Author = 1, Hash = 2, Content = 3 };

struct HistoryQuery {
  std::string text;  // as typed
  FindMode mode = FindMode::Message;
};

struct FileLogEntry {
  HistoryEntry entry;  // its decorations are always empty
  LineCounts counts;
  std::string path;                     // the file's path in this commit
  std::optional<std::string> old_path;  // set when this commit renamed the file

  bool operator==(const FileLogEntry&) const = default;
};

enum class RefKind : std::uint8_t { Branch = 0, RemoteBranch = 1, TagRef = 2 };

struct RefEntry {
  std::string short_name;  // origin/main for a remote branch
  std::string full_name;
  RefKind kind = RefKind::Branch;
  bool is_head = false;
  std::optional<std::string> upstream;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> ahead_behind;
  std::string oid;      // an annotated tag's peeled object
  std::string subject;  // the commit's subject
  std::optional<std::string> tag_subject;  // an annotated tag's own subject
  std::optional<std::int64_t> date;        // creator date, seconds since the Unix epoch

  bool operator==(const RefEntry&) const = default;
};

// The ref names of one %D text, in git's order: "HEAD -> main, origin/main, tag: v1" gives main,
// origin/main and v1. A bare "HEAD" (detached) is dropped.
std::vector<std::string> collect_decorations(std::string_view decorations);

// One page of at most kHistoryPageSize entries after the first `skip`, of every ref but the stash;
// with a search, only the commits that match it. A hash search has one page.
ulvo_base::Result<std::vector<HistoryEntry>> read_history(const git::GitProgram& program,
                                                          const std::filesystem::path& folder, std::size_t skip,
                                                          const std::optional<HistoryQuery>& search);

// The commits that changed one file (a path relative to the work tree), newest first, across
// renames.
ulvo_base::Result<std::vector<FileLogEntry>> read_file_log(const git::GitProgram& program,
                                                           const std::filesystem::path& folder,
                                                           const std::string& path);

// The output of a history run (`-z`, every field NUL-terminated) as entries.
ulvo_base::Result<std::vector<HistoryEntry>> parse_history(std::string_view output);

// The output of a file log run for `path` (`--numstat -z`, every field NUL-terminated).
ulvo_base::Result<std::vector<FileLogEntry>> parse_file_log(std::string_view output, const std::string& path);

// The output of the ref list's for-each-ref run (ten NUL-terminated fields a ref).
ulvo_base::Result<std::vector<RefEntry>> parse_refs(std::string_view output);

// One log record: its NUL-separated fields, and the record text for the error.
ulvo_base::Result<HistoryEntry> parse_log_record(const std::vector<std::string_view>& fields,
                                                 std::string_view record);

// Local branches, remote branches and tags in git's order (by ref name).
ulvo_base::Result<std::vector<RefEntry>> read_refs(const git::GitProgram& program,
                                                   const std::filesystem::path& folder);

// The (ahead, behind) pair of a %(upstream:track,nobracket) text; none when it cannot be read.
std::optional<std::pair<std::uint64_t, std::uint64_t>> parse_track(std::string_view track);

}  // namespace ulvo_tree::hist
