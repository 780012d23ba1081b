#pragma once
// The workspace's records for work queued on a repository: one job with what it needs to carry
// out and to re-check what the user saw. Jobs of one repository run one at a time; background
// work carries copies and a repository number, never a reference into the workspace.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ulvo_tree::job {

// A file of the work tree as it was at one moment: enough to tell any change since, its bytes
// included.
struct FileState {
  enum class Kind : std::uint8_t { Absent = 0, File = 1, Link = 2, Folder = 3, Other = 4 };
  Kind kind = Kind::Absent;
  std::uint32_t mode = 0;
  std::uint64_t size = 0;
  std::string digest;  // SHA-256 of a file's bytes or of a link's target, in hexadecimal
  // The file system's record of the entry: a write moves its change time, which no user can set.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  // The entry's last change lay a second or more before it was read, so a later write cannot
  // carry the same times: an unchanged record then stands for unchanged bytes.
  bool settled = false;

  bool operator==(const FileState&) const = default;
};

// Stage: one change of the status list into the index.
struct StageJob {
  std::string path;
  std::optional<std::string> old_path;  // the other side of a rename; staging takes the listed side only
};

// Unstage: one change of the status list out of the index, both sides of a rename.
struct UnstageJob {
  std::string path;
  std::optional<std::string> old_path;  // the other side of a rename
};

// Discard: one change of the status list dropped from the work tree.
struct DiscardJob {
  std::string path;
  bool untracked = false;
  // The file as the question showed it; the job refuses when it is not so any more.
  std::optional<FileState> seen;
};

struct StageAllJob {};

struct UnstageAllJob {};

struct CommitJob {
  std::string message;
  // Amend: the commit whose message was read into the inputs; the job refuses when HEAD is
  // another commit by then.
  std::string amended_oid;
  bool amend = false;
};

struct SaveFileJob {
  std::string path;  // relative to the work tree
  std::string contents;
};

// A ref that must still name the commit the user was shown when the job runs.
struct RefAt {
  std::string ref;  // the full name
  std::string oid;
};

// The message an interrupted operation's commit is to get, put where git takes it from.
struct PreparedMessage {
  std::string file;  // relative to the git folder
  std::string text;
};

// A plain git run of its own argument list.
struct GitJob {
  std::vector<std::string> args;
  // The job refuses, running nothing, when this ref moved since it was shown.
  std::optional<RefAt> unmoved;
  // Written over its file before the run, while that file stands: the operation waits for its
  // commit no longer once git removed it.
  std::optional<PreparedMessage> message;
  // A merge whose last argument is a full branch or remote-tracking ref, merged by the name a
  // user would type for it while git reads that name as the same ref.
  bool merge_as_typed = false;
};

// A network run of its own argument list, with progress lines and a stop.
struct RemoteJob {
  std::vector<std::string> args;
};

// Where HEAD stood when the move was previewed, and where it goes.
struct ResetKeepJob {
  std::optional<std::string> branch;  // the full ref; none when HEAD was detached
  std::string head_oid;
  std::string target;
};

// The clean preview's lists, relative to the work tree; every folder ends with "/" and comes
// after its subfolders.
struct CleanJob {
  std::vector<std::string> files;
  std::vector<std::string> folders;
  // Each file as the question showed it, in the order of `files`; the job refuses when one is not
  // so any more. Empty: nothing recorded, nothing compared.
  std::vector<FileState> seen;
  bool include_ignored = false;
};

struct StashJob {
  std::size_t index = 0;
  std::string verb;  // "pop", "apply" or "drop"
  std::string oid;   // the entry's commit id as shown
};

struct IdentityJob {
  std::string key;
  std::string value;
  bool all_repositories = false;  // the user's global configuration instead of the repository's
};

struct ApplyPatchJob {
  std::shared_ptr<const std::string> shown_diff;  // shared with the diff view
  std::vector<std::string> diff_args;             // the run that produced the shown diff
  std::string patch;
  bool reverse = false;
};

// One queued unit of git work: each kind carries exactly what it needs.
using Job = std::variant<StageJob, UnstageJob, DiscardJob, StageAllJob, UnstageAllJob, CommitJob, SaveFileJob, GitJob,
                         RemoteJob, ResetKeepJob, CleanJob, StashJob, IdentityJob, ApplyPatchJob>;

}  // namespace ulvo_tree::job
