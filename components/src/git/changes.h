#pragma once
// The changes list of the working tree and the commit box under it. The list shows up to five
// sections (conflicts, staged, changes, untracked, ignored), a header with the count and a
// stage-all or unstage-all button, then one row per file with its status badge, name, folder,
// buttons and line counts. The box holds the subject and body inputs with the subject's length
// counter, the amend check box and the commit button. Neither keeps state between frames: the
// owner rebuilds them on every render and does the git work their callbacks ask for.
//
// The list does not scroll by itself: its owner places it in a scrolling area, where it keeps its
// full height and builds only the rows that area shows (every row and header has one height), so
// a status of tens of thousands of files costs what a screenful does.
//
//   ChangesList(ElementId("tree-changes", 3), lists).selected({ChangeSection::Staged, "a.txt"})
//       .on_action(act).on_all(all).reveal_in(scroll)
//   CommitInput("tree-commit", "main", subject, body).staged(2).amend(false).on_commit(commit)

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/src/component.h"
#include "components/src/forms/text.h"
#include "components/src/git/badges.h"
#include "components/src/git/diff.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/focus.h"
#include "libs/ulvo-gui/scroll.h"

namespace ulvo_components::git::changes {

enum class ChangeSection : std::uint8_t { Conflicted = 0, Staged = 1, Unstaged = 2, Untracked = 3, Ignored = 4 };

enum class ChangeAction : std::uint8_t { Stage = 0, Unstage = 1, Discard = 2, Open = 3 };

inline constexpr std::size_t kSectionCount = 5;

// "Conflicted", "Staged", "Unstaged", "Untracked", "Ignored": how element ids write a section.
std::string_view section_name(ChangeSection section);

struct ChangeEntry {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> stat;  // added, removed; none without counts
  diff::SharedText path;                                         // relative to the root, "/" between parts
  badges::GitStatus status = badges::GitStatus::Modified;
  bool operator==(const ChangeEntry&) const = default;
};

// The five entry lists, indexed by `ChangeSection`, each in the owner's order.
using ChangeLists = std::array<std::vector<ChangeEntry>, kSectionCount>;

struct ChangeSelection {
  ChangeSection section = ChangeSection::Unstaged;
  std::string path;
};

using ActionFn = std::shared_ptr<const std::function<void(std::string_view path, ChangeSection section,
                                                          ChangeAction action, ulvo_gui::Window&, ulvo_gui::App&)>>;
// true: stage a whole section; false: unstage one.
using AllFn = std::shared_ptr<const std::function<void(bool stage, ulvo_gui::Window&, ulvo_gui::App&)>>;

// The buttons a row of `section` shows, left to right.
std::vector<ChangeAction> row_actions(ChangeSection section);
// The file name (after the last "/") and the folder (before it; empty without one).
std::pair<std::string_view, std::string_view> split_path(std::string_view path);

class ChangesList : public ulvo_gui::Element {
 public:
  ChangesList(ulvo_gui::ElementId id, std::shared_ptr<const ChangeLists> lists) : id_(id), lists_(std::move(lists)) {}

  ChangesList selected(std::optional<ChangeSelection> selected) && {
    selected_ = std::move(selected);
    return std::move(*this);
  }
  ChangesList on_action(ActionFn fn) && {
    on_action_ = std::move(fn);
    return std::move(*this);
  }
  ChangesList on_all(AllFn fn) && {
    on_all_ = std::move(fn);
    return std::move(*this);
  }
  // The owner's scrolling area: a row that takes keyboard focus out of its view is scrolled in.
  ChangesList reveal_in(ulvo_gui::ScrollHandle scroll) && {
    scroll_ = std::move(scroll);
    return std::move(*this);
  }

  std::optional<ulvo_gui::ElementId> id() const override { return id_; }
  ulvo_gui::layout::NodeId request_layout(ulvo_gui::Window& window, ulvo_gui::App& app) override;
  void prepaint(ulvo_gui::Bounds bounds, ulvo_gui::Window& window, ulvo_gui::App& app) override;
  void paint(ulvo_gui::Bounds bounds, ulvo_gui::Window& window, ulvo_gui::App& app) override;

  // A header (row none) or the row `row` of a section.
  struct Line {
    ChangeSection section = ChangeSection::Conflicted;
    std::optional<std::size_t> row;
    bool operator==(const Line&) const = default;
  };

 private:
  ulvo_gui::AnyElement build_line(const Line& line, ulvo_gui::Window& window, ulvo_gui::App& app) const;

  ulvo_gui::ElementId id_;
  std::shared_ptr<const ChangeLists> lists_;
  std::optional<ChangeSelection> selected_;
  ActionFn on_action_;
  AllFn on_all_;
  std::optional<ulvo_gui::ScrollHandle> scroll_;
  float line_height_ = 0, gap_ = 0;
  std::vector<ulvo_gui::AnyElement> built_;
};

// The subject's length as the counter shows it: Unicode scalar values, not bytes.
std::size_t subject_length(std::string_view subject);
// The counter's colour: `warning` from 51 to 72, `danger` past 72, else `fg_subtle`.
enum class CounterTone : std::uint8_t { Plain = 0, Warning = 1, Danger = 2 };
CounterTone counter_tone(std::size_t length);
// A commit needs a subject and either staged changes or amend.
bool can_commit(std::size_t subject_length, std::size_t staged, bool amend);

using CommitFn = std::shared_ptr<const std::function<void(ulvo_gui::Window&, ulvo_gui::App&)>>;
using AmendFn = std::shared_ptr<const std::function<void(bool on, ulvo_gui::Window&, ulvo_gui::App&)>>;

class CommitInput : public component::Component<CommitInput> {
 public:
  CommitInput(ulvo_gui::ElementId id, std::string branch, ulvo_gui::Entity<forms::text::TextInput> subject,
              ulvo_gui::Entity<forms::text::TextInput> body)
      : box_id_(id), branch_(std::move(branch)), subject_(std::move(subject)), body_(std::move(body)) {}

  CommitInput staged(std::size_t staged) && {
    staged_ = staged;
    return std::move(*this);
  }
  CommitInput amend(bool amend) && {
    amend_ = amend;
    return std::move(*this);
  }
  CommitInput on_amend(AmendFn fn) && {
    on_amend_ = std::move(fn);
    return std::move(*this);
  }
  CommitInput on_commit(CommitFn fn) && {
    on_commit_ = std::move(fn);
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId box_id_;
  std::string branch_;
  ulvo_gui::Entity<forms::text::TextInput> subject_, body_;
  std::size_t staged_ = 0;
  AmendFn on_amend_;
  CommitFn on_commit_;
  bool amend_ = false;
};

}  // namespace ulvo_components::git::changes
