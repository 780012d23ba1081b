#pragma once
// History reads: the repository's history (or a search in it) read page by page from one git
// run, the log of one file across renames, the ref list of the Branches tab, and the splitting
// of a commit's decoration text into ref names. Blocking; run them off the UI thread.
//
//   auto run = std::make_shared<HistoryRun>(std::nullopt);
//   run->start(program, folder);
//   auto first = run->next_page(kHistoryPageSize);   // later: the next page, from the same git

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/ulvo-tree/src/git/git.h"
#include "apps/ulvo-tree/src/git/running.h"
#include "apps/ulvo-tree/src/git/status.h"
#include "libs/ulvo-base/error.h"
#include "libs/ulvo-base/process.h"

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

  bool operator==(const HistoryQuery&) const = default;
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

// One read of the history of every ref but the stash (with a search, of the commits that match
// it), kept open while the list may ask for more: git runs once, and its records are taken a
// page at a time. A thread of the run's own reads git's output ahead into a buffer of at most
// `kReadAhead` bytes, so that git goes on while a page is parsed and laid out and only waits once
// the buffer is full; a page goes on where the last one stopped, nothing is walked or filtered
// twice, and no record repeats or goes missing. One thread takes pages at a time; `stop` may come
// from any thread, also while a page is being read.
class HistoryRun {
 public:
  // A run of `search` (none: the plain History) that has not started yet, so that whoever asks
  // for it can stop it before git even runs.
  explicit HistoryRun(std::optional<HistoryQuery> search) : search_(std::move(search)) {}
  HistoryRun(const HistoryRun&) = delete;
  HistoryRun& operator=(const HistoryRun&) = delete;
  // Ends a git still running and leaves it to be reaped off this thread.
  ~HistoryRun();

  // Starts git (a hash search first looks up the commit it names; naming none, the run is empty
  // and starts no log); refused once stopped. A failure of git itself shows in the first page.
  ulvo_base::Status start(const git::GitProgram& program, const std::filesystem::path& folder);
  bool started() const { return started_; }
  // The next `count` entries; fewer only at the end of the log, where git is reaped and a failed
  // run is the error.
  ulvo_base::Result<std::vector<HistoryEntry>> next_page(std::size_t count);
  // Goes past `count` entries without reading them: a run started again reaches the rows shown.
  ulvo_base::Status pass(std::size_t count);
  // The log has ended: every later page is empty.
  bool ended() const { return ended_; }
  // Ends git and all it started, at once; a page being read ends with an error.
  void stop();
  // The process group git leads (-1 for a run that started none).
  pid_t group() const { return group_; }

  // How much of git's output is read ahead of the pages taken: a few pages' worth.
  static constexpr std::size_t kReadAhead = 2 * 1024 * 1024;
  struct Stream;  // what the run's reading thread shares with it

 private:
  // The first `count` whole records of the output, fewer when the output ends first (then git was
  // reaped and its status checked).
  ulvo_base::Result<std::string> take_records(std::size_t count);
  ulvo_base::Status reap();

  std::optional<HistoryQuery> search_;
  std::vector<std::string> args_;
  std::mutex lock_;  // guards the child against a stop while it is reaped
  ulvo_base::Child child_;
  pid_t group_ = -1;
  bool reaped_ = true;
  bool started_ = false;
  bool stopped_ = false;
  bool ended_ = false;
  std::shared_ptr<Stream> stream_;
};

// Holds the run a repository's list reads from, and stops it once it is replaced or dropped,
// even while a page read on another thread still shares it.
class KeptRun {
 public:
  KeptRun() = default;
  KeptRun(KeptRun&&) noexcept = default;
  KeptRun& operator=(KeptRun&& other) noexcept;
  KeptRun(const KeptRun&) = delete;
  KeptRun& operator=(const KeptRun&) = delete;
  ~KeptRun() { reset(); }

  // Keeps `run` instead; the one kept before is stopped unless it is the same.
  void reset(std::shared_ptr<HistoryRun> run = {});
  const std::shared_ptr<HistoryRun>& get() const { return run_; }

 private:
  std::shared_ptr<HistoryRun> run_;
};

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

// Every ref with the object it names, HEAD first, as one text: two listings differ exactly when
// a ref was made, moved or deleted in between. Empty while there is no ref at all.
ulvo_base::Result<std::string> read_ref_listing(const git::GitProgram& program, const std::filesystem::path& folder);

// The (ahead, behind) pair of a %(upstream:track,nobracket) text; none when it cannot be read.
std::optional<std::pair<std::uint64_t, std::uint64_t>> parse_track(std::string_view track);

}  // namespace ulvo_tree::hist
