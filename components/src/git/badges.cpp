/*
 * Turns a change's numbers and a file's status into small elements. Line counts go through
 * `diff_stat_filled`, which reduces them to a share of five, and `diff_stat_squares`, which
 * colours the bar from that share. A status goes through `status_look`, which picks letter, name
 * and tone from parallel tables. The two component classes only hold their arguments and forward
 * them to the free render functions, which can also be called directly.
 */
#include "components/src/git/badges.h"

#include <array>
#include <string>

#include <fmt/format.h>

#include "components/src/primitives/tooltip.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/text.h"

namespace ulvo_components::git::badges {

using ulvo_gui::rems;

namespace {

// Indexed by the status value.
constexpr std::string_view kLetters = "MADUR!";
// The names and the tones below follow the order of `kLetters` and of the `GitStatus` values, so a
// new status needs an entry at the same place in all three.
constexpr std::array<std::string_view, 6> kNames{"Modified", "Added", "Deleted", "Untracked", "Renamed", "Conflicted"};
constexpr std::array<BadgeTone, 6> kTones{BadgeTone::Warning, BadgeTone::Success, BadgeTone::Danger,
                                          BadgeTone::Success, BadgeTone::Info,    BadgeTone::Danger};

}  // namespace

StatusLook status_look(GitStatus status) {
  // The value indexes the tables directly, so it has to be one of the six enumerators.
  const auto index = static_cast<std::size_t>(status);
  return {kLetters[index], kNames[index], kTones[index]};
}

std::optional<std::uint32_t> diff_stat_filled(std::uint64_t added, std::uint64_t removed) {
  const std::uint64_t total = added + removed;
  // No change gives no share, which also keeps the division below from dividing by zero. It
  // differs from a result of 0, which stands for a change made of removals.
  if (total == 0) return std::nullopt;
  // Adding half the total before the integer division rounds to the nearest square. For 12 added
  // and 3 removed this is (60 + 7) / 15 = 4; for 1 and 1 it is (5 + 1) / 2 = 3. A small share can
  // vanish: 1 and 99 give 55 / 100 = 0.
  return static_cast<std::uint32_t>((5 * added + total / 2) / total);
}

ulvo_gui::AnyElement diff_stat_squares(std::optional<std::uint32_t> filled, ulvo_gui::App& app) {
  const auto& palette = app.global<theme::Theme>().palette;
  auto bar = ulvo_gui::div().flex().flex_row().flex_none().gap(rems(0.125f));
  for (std::uint32_t i = 0; i < 5; ++i) {
    // Without a share all five squares take the neutral border colour. With a share of 4, squares
    // 0 to 3 show additions and square 4 removals.
    ulvo_gui::Hsla color = !filled ? palette.border : i < *filled ? palette.success : palette.danger;
    bar = std::move(bar).child(ulvo_gui::div().size(rems(0.5f)).rounded(rems(1.0f / 16.0f)).bg(color));
  }
  return ulvo_gui::AnyElement(std::move(bar));
}

ulvo_gui::AnyElement render_diff_stat(std::uint64_t added, std::uint64_t removed, ulvo_gui::App& app) {
  const auto& theme = app.global<theme::Theme>();
  return ulvo_gui::AnyElement(ulvo_gui::div()
                                  .flex()
                                  .flex_row()
                                  .flex_none()
                                  .items_center()
                                  .gap(rems(0.375f))
                                  .text_size(rems(12.0f / 16.0f * theme.text_scale))
                                  .child(ulvo_gui::div().text_color(theme.palette.success).child(fmt::format("+{}", added)))
                                  .child(ulvo_gui::div().text_color(theme.palette.danger).child(fmt::format("\u2212{}", removed)))
                                  .child(diff_stat_squares(diff_stat_filled(added, removed), app)));
}

ulvo_gui::AnyElement DiffStat::render(ulvo_gui::Window&, ulvo_gui::App& app) {
  return render_diff_stat(added_, removed_, app);
}

ulvo_gui::AnyElement render_git_status_badge(ulvo_gui::ElementId id, GitStatus status) {
  // The tag shows only the letter, so the full name goes into the tooltip of the box around it.
  const StatusLook look = status_look(status);
  return ulvo_gui::AnyElement(
      ulvo_gui::div()
          .id(id)
          .flex_none()
          .tooltip(primitives::tooltip::tooltip_view(std::string(look.name)))
          .child(data_display::badge::Tag(ulvo_gui::ElementId(id, "tag"), std::string(1, look.letter)).tone(look.tone)));
}

ulvo_gui::AnyElement GitStatusBadge::render(ulvo_gui::Window&, ulvo_gui::App&) {
  return render_git_status_badge(badge_id_, status_);
}

}  // namespace ulvo_components::git::badges
