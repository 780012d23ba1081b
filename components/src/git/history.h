#pragma once
// The file history list: the commits that touched one file, newest first, on a timeline that
// runs down the list's left edge with one dot per commit, each row with the subject, author, date,
// short hash and the file's added and removed line counts. Like the commit list it keeps nothing
// between frames: the owner hands it the shared entries, the selected hash and a select callback
// on every render, and only the rows in view are built.
//
//   FileHistory(ElementId("tree-file-log", repo), rows).selected(hash).on_select(pick)

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/src/component.h"
#include "components/src/git/commits.h"
#include "libs/ulvo-gui/element_id.h"

namespace ulvo_components::git::history {

struct FileHistoryEntry {
  commits::CommitEntry commit;  // the list shows its hash, subject, author and date
  std::optional<std::pair<std::uint64_t, std::uint64_t>> stat;  // added, removed; none without counts
};

using SharedEntries = std::shared_ptr<const std::vector<FileHistoryEntry>>;
using SelectFn = std::shared_ptr<const std::function<void(std::string_view hash, ulvo_gui::Window&, ulvo_gui::App&)>>;

// What the timeline cell of row `index` of `count` draws.
struct TimelineLook {
  bool top_stub = false;  // the line from the row above down to the dot
  bool tail = false;      // the line from the dot down to the row below
  bool filled = false;    // the dot filled with `focus` (the newest commit) rather than `bg`
};
TimelineLook timeline_look(std::size_t index, std::size_t count);

class FileHistory : public component::Component<FileHistory> {
 public:
  FileHistory(ulvo_gui::ElementId id, SharedEntries entries) : list_id_(id), entries_(std::move(entries)) {}

  FileHistory selected(std::optional<std::string> hash) && { return set(selected_, std::move(hash)); }
  FileHistory on_select(SelectFn fn) && { return set(on_select_, std::move(fn)); }

 protected:
  // Fills its parent.
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId list_id_;
  SharedEntries entries_;
  std::optional<std::string> selected_;
  SelectFn on_select_;
};

// Row `index` of the list under `list_id` ("commit-{index}"), as the list builds it when in view.
ulvo_gui::AnyElement file_history_row(ulvo_gui::ElementId list_id, const FileHistoryEntry& entry, std::size_t index,
                                      std::size_t count, bool selected, const SelectFn& on_select,
                                      ulvo_gui::App& app);

}  // namespace ulvo_components::git::history
