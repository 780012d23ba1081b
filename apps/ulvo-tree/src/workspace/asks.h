#pragma once
// The dialog slot of the workspace as data: at most one dialog stands, and everything it shows
// and needs in order to act lives in its variant. The panes draw it and own its buttons; the
// workspace only fills and empties the slot. Every variant that acts names the repository it
// acts on, fixed when it opens.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "apps/ulvo-tree/src/git/committing.h"
#include "apps/ulvo-tree/src/git/job.h"
#include "apps/ulvo-tree/src/git/network.h"
#include "apps/ulvo-tree/src/git/recover.h"
#include "apps/ulvo-tree/src/git/repo_id.h"
#include "apps/ulvo-tree/src/workspace/job_records.h"
#include "components/src/forms/text.h"
#include "libs/ulvo-gui/entity.h"

namespace ulvo_tree::asks {

using Input = ulvo_gui::Entity<ulvo_components::forms::text::TextInput>;

// The path of a change and whether git tracks it: what a discard shows and acts on.
struct JobFiles {
  std::string path;
  bool untracked = false;
};

enum class ChoosePurpose : std::uint8_t { SetUpstream = 0, PushTarget = 1 };

struct CleanReading {};
struct CleanFailed {
  std::string error;
};
using CleanState = std::variant<CleanReading, CleanFailed, recover::CleanPreview>;

struct Clone {
  Input url;
};
// What a discard's question showed: still being read (it stands at once, its Discard unavailable),
// the file's state, or what an untracked folder holds.
struct DiscardChecking {
  std::optional<std::size_t> files;  // an untracked folder's count, once it is listed
};
using DiscardSeen = std::variant<DiscardChecking, job::FileState, recover::CleanPreview>;

struct Discard {
  JobFiles files;
  RepoId repo = 0;
  DiscardSeen seen;
};
struct Failed {
  std::string title;  // translated already
  std::string message;
  bool offers_identity = false;  // a commit git refused for want of a name or an e-mail
};
struct Confirm {
  job::Job job;
  std::string title, message, go;  // translated already
  RepoId repo = 0;
  tree::AfterJob after;  // what follows the job once it went in
};
struct NewBranch {
  std::optional<std::string> start;
  Input name;
  RepoId repo = 0;
  bool switch_to = true;
};
struct NewTag {
  std::optional<std::string> target;
  Input name, message;
  RepoId repo = 0;
};
struct Rename {
  std::string old_name;
  Input name;
  RepoId repo = 0;
};
struct Identity {
  Input name, email;
  RepoId repo = 0;
  bool global = false;  // where Save writes: the user's configuration, for all repositories
  // What the dialog opened with, so that Save writes only what the user changed.
  std::optional<std::string> shown_name, shown_email;
  committing::IdentityPlace shown_place = committing::IdentityPlace::Unset;
};
struct Stash {
  Input message;
  RepoId repo = 0;
  bool include_untracked = false;
};
struct Remote {
  std::optional<std::pair<std::string, std::string>> old;  // name and URL; none when adding
  Input name, url;
  RepoId repo = 0;
};
struct Worktree {
  std::filesystem::path path;
  Input branch;
  RepoId repo = 0;
  bool new_branch = true;
};
struct ForcePush {
  network::PushPreview preview;
  RepoId repo = 0;
};
struct Choose {
  ChoosePurpose purpose = ChoosePurpose::PushTarget;
  std::string branch;
  std::vector<std::string> items;
  std::string title;
  RepoId repo = 0;
};
struct Clean {
  CleanState state;
  RepoId repo = 0;
  bool include_ignored = false;
};
struct MoveBranch {
  recover::MovePreview preview;
  RepoId repo = 0;
};
struct Locked {
  tree::QueuedJob job;  // the job that met the lock, run again by Retry
  std::string detail;
  RepoId repo = 0;
  std::vector<tree::QueuedJob> then;  // dropped behind it and run again after it (the identity's second key)
};

// The drafts could not be written: the quit (or the close of tab `closing`) waits for the user.
struct Unkept {
  std::string error;
  std::optional<RepoId> closing;
};

using Ask = std::variant<Clone, Discard, Failed, Confirm, NewBranch, NewTag, Rename, Identity, Stash, Remote,
                         Worktree, ForcePush, Choose, Clean, MoveBranch, Locked, Unkept>;

}  // namespace ulvo_tree::asks
