#pragma once
// What the user typed and has not committed or saved outlives a closed tab and a quit, in
// drafts.json of the app folder: per repository (by its work tree, with its git folder and that
// folder's identity, so that another repository made at the same path never takes it) the commit
// draft, the box's edit of an interrupted operation's message, and the unsaved merge results of
// its conflicted files, each with the working file as it was read. A large result is kept in a
// file of its own in "drafts/" beside it, so that drafts.json stays small enough to read back.
// Every file is written whole through an atomic save of the program's own (mode 0600, a link in
// its place replaced) whenever the drafts are kept (drafts.h). An entry that does not read costs
// itself alone; a drafts.json that does not read at all is moved aside, never written over.
//
//   {"/home/u/src/app":{"subject":"Fix the parser","body":"","git_dir":"/home/u/src/app/.git",
//    "identity":"…","merges":{"a.txt":{"file":"<<<<<<< …","result":"…","choices":[0,3]},
//    "big.c":{"kept":"0123456789abcdef.merge","choices":[1]}}}}

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libs/ulvo-base/error.h"

namespace ulvo_tree::drafts {

// An unsaved merge result: the working file the merge was read from, the result editor's text
// and the choices taken, one per conflict.
struct StoredMerge {
  std::string file;
  std::string result;
  std::vector<std::uint8_t> choices;
  bool operator==(const StoredMerge&) const = default;
};

// The commit box's edit of the message git prepared for an interrupted operation: it comes back
// while the operation still waits with that message, and the draft above once it has ended.
struct StoredOperationMessage {
  std::string prepared;
  std::string subject, body;
  bool operator==(const StoredOperationMessage&) const = default;
};

struct RepoDraft {
  std::string subject, body;
  std::map<std::string, StoredMerge> merges;  // by path in the work tree
  std::optional<StoredOperationMessage> operation;
  // The repository it was typed in: its git folder and `repo_identity` of it (empty in a file
  // written before identities were kept: such a draft goes by its path alone).
  std::string git_dir, identity;
  bool empty() const { return subject.empty() && body.empty() && merges.empty() && !operation; }
  bool operator==(const RepoDraft&) const = default;
};

using DraftStore = std::map<std::string, RepoDraft>;  // by work-tree path

// What drafts.json and its results held: the drafts that read, and for each entry that did not,
// why it was left out.
struct DraftsRead {
  DraftStore store;
  std::vector<std::string> dropped;
};
// A missing file holds no drafts; a file that is not a JSON object of drafts fails as a whole.
ulvo_base::Result<DraftsRead> read_drafts(const std::filesystem::path& file);

// What a keep writes: drafts.json, and the results too large for it by file name in
// `results_folder`.
struct DraftsBytes {
  std::string index;
  std::map<std::string, std::string> results;
  bool operator==(const DraftsBytes&) const = default;
};
// The store as it is written; a path or text that is not UTF-8 is left out. Fails when a result
// or drafts.json would be larger than the next start reads, naming what is too large.
ulvo_base::Result<DraftsBytes> drafts_bytes(const DraftStore& store);
std::filesystem::path results_folder(const std::filesystem::path& file);

// Something of the git folder's own that a folder made later at its path does not share (its
// inode and birth time); empty when the folder cannot be read.
std::string repo_identity(const std::filesystem::path& git_dir);
// Drops the drafts whose repository is gone, or is another one now; returns their work trees.
std::vector<std::string> drop_gone(DraftStore& store);

// A drafts file that does not read is moved aside to a name that says so; returns that name.
ulvo_base::Result<std::filesystem::path> move_aside(const std::filesystem::path& file);

// The files and their writes: of writes asked for one after another, the last one asked always
// ends on disk; a write of what a file holds already is skipped.
class DraftsFile {
 public:
  DraftsFile() = default;
  // `held` is what the files were read as at start.
  DraftsFile(std::filesystem::path file, DraftsBytes held);
  // A file that stood unreadable and could not be moved aside: it is never written over, and
  // every write fails with `reason`.
  static DraftsFile refusing(std::filesystem::path file, std::string reason);

  // Writes before it returns.
  ulvo_base::Status write_now(const DraftStore& store);

 private:
  struct Shared {
    std::filesystem::path file;
    DraftsBytes held;
    std::optional<std::string> refusal;
  };
  static ulvo_base::Status write(Shared& shared, const ulvo_base::Result<DraftsBytes>& bytes);
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace ulvo_tree::drafts
