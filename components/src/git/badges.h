#pragma once
// Two small displays of a change: `DiffStat`, its added and removed line counts as two signed
// numbers beside a five-square share bar, and `GitStatusBadge`, a file's status as a coloured
// letter whose tooltip names the status. Both are drawn anew on every render.
//
//   div().child(DiffStat(12, 3)).child(GitStatusBadge(ElementId("status", row), GitStatus::Modified))

#include <cstdint>
#include <optional>
#include <string_view>

#include "components/src/component.h"
#include "components/src/data_display/badge.h"

namespace ulvo_components::git::badges {

using data_display::badge::BadgeTone;

enum class GitStatus : std::uint8_t { Modified = 0, Added = 1, Deleted = 2, Untracked = 3, Renamed = 4, Conflicted = 5 };

// The letter, tooltip name and tone a status shows.
struct StatusLook {
  char letter;
  std::string_view name;
  BadgeTone tone;
};
StatusLook status_look(GitStatus status);

// How many of the five squares show the added share (rounded half up); none when nothing changed.
std::optional<std::uint32_t> diff_stat_filled(std::uint64_t added, std::uint64_t removed);

class DiffStat : public component::Component<DiffStat> {
 public:
  DiffStat(std::uint64_t added, std::uint64_t removed) : added_(added), removed_(removed) {}

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  std::uint64_t added_;
  std::uint64_t removed_;
};

// "+{added}", "−{removed}" and the squares in one row.
ulvo_gui::AnyElement render_diff_stat(std::uint64_t added, std::uint64_t removed, ulvo_gui::App& app);
// The five squares of the share bar.
ulvo_gui::AnyElement diff_stat_squares(std::optional<std::uint32_t> filled, ulvo_gui::App& app);

class GitStatusBadge : public component::Component<GitStatusBadge> {
 public:
  GitStatusBadge(ulvo_gui::ElementId id, GitStatus status) : badge_id_(id), status_(status) {}

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId badge_id_;
  GitStatus status_;
};

ulvo_gui::AnyElement render_git_status_badge(ulvo_gui::ElementId id, GitStatus status);

}  // namespace ulvo_components::git::badges
