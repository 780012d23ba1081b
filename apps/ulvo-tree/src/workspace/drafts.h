#pragma once
// What the user typed and has not committed or saved outlives a closed tab and a quit, in
// drafts.json of the app folder: per repository (by its work tree) the commit draft, the box's
// edit of an interrupted operation's message, and the unsaved merge results of its conflicted
// files, each with the working file as it was read. The
// file is written whole through an atomic save, in the background when a tab closes and at once
// when the program quits or its window closes. Opening the repository again puts its draft back
// into the commit box; a merge result comes back when its file is shown and still holds what it
// held, and is dropped otherwise.
//
//   {"/home/u/src/app":{"subject":"Fix the parser","body":"","merges":{"a.txt":{"file":"<<<<<<< …",
//    "result":"…","choices":[0,3]}}}}

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "apps/ulvo-tree/src/workspace/recent.h"
#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/app.h"

namespace ulvo_tree::tree {
struct Ruvo;
struct OpenRepo;
}  // namespace ulvo_tree::tree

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
  bool empty() const { return subject.empty() && body.empty() && merges.empty() && !operation; }
  bool operator==(const RepoDraft&) const = default;
};

using DraftStore = std::map<std::string, RepoDraft>;  // by work-tree path

// A missing file holds no drafts.
ulvo_base::Result<DraftStore> read_drafts(const std::filesystem::path& file);
// The store as drafts.json holds it; a path or text that is not UTF-8 is left out.
std::string drafts_json(const DraftStore& store);

// The file and its writes: of writes asked for one after another, the last one asked always ends
// on disk, whichever thread gets there first; a write of what the file holds already is skipped.
class DraftsFile {
 public:
  DraftsFile() = default;
  // `held` is what the file was read as at start.
  DraftsFile(std::filesystem::path file, std::string held);

  // Writes off the UI thread, on `lane`; a failure's text goes to `failed` on the UI thread.
  void write_later(recent::RecentLane& lane, ulvo_gui::App& app, const DraftStore& store,
                   std::function<void(ulvo_gui::App&, std::string)> failed);
  // Writes before it returns: the quit's write.
  ulvo_base::Status write_now(const DraftStore& store);

 private:
  struct Shared {
    std::filesystem::path file;
    std::mutex lock;
    std::uint64_t asked = 0, written = 0;
    std::string held;
  };
  static ulvo_base::Status write(Shared& shared, std::uint64_t revision, const std::string& bytes);
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// The draft repository `repo` would leave now: what was typed in its commit box (with amend on,
// what the inputs held before it) and its unsaved merge results.
RepoDraft draft_of(const tree::Ruvo& tree, const tree::OpenRepo& repo, ulvo_gui::App& app);
// A new tab takes the draft kept for its work tree: the box texts for the switch that follows,
// the merge results to wait for their files.
void take_draft(tree::Ruvo& tree, tree::OpenRepo& repo);
// A tab closes: its draft is kept and the file written in the background.
void keep_closing_draft(tree::Ruvo& tree, const tree::OpenRepo& repo, ulvo_gui::Context<tree::Ruvo>& cx);
// The program quits or its window closes: every open tab's draft is kept, the file written at once.
void keep_all_drafts(tree::Ruvo& tree, ulvo_gui::App& app);

}  // namespace ulvo_tree::drafts
