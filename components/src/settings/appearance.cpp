/*
 * Turns a fixed table of theme choices into a segmented control, and maps a picked segment back to
 * its choice. The same table serves both directions: rendering takes keys, labels and icons from
 * it, and the change handler searches it for the reported key. The handler logs the choice and
 * passes it to the caller's function without storing it, so keeping the new value is up to the
 * caller.
 */
#include "components/src/settings/appearance.h"

#include <array>

#include "components/src/buttons/segmented.h"
#include "components/src/i18n.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/panic.h"

namespace ulvo_components::settings::appearance {

using buttons::segmented::IconName;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Window;

namespace {

constexpr std::string_view kTarget = "ulvo_components::settings::appearance";

struct Appearance {
  // Serves both as the segment's key and as the translation key of its label, so it must be unique
  // in the table.
  std::string_view key;
  ThemeChoice choice;
  IconName icon;
};
// Segments are added in this order, and render also picks the selected key by position, so moving
// a row means changing the indexes there too.
constexpr std::array<Appearance, 3> kAppearances{{
    {"theme.light", ThemeChoice::Light, IconName::Sun},
    {"theme.dark", ThemeChoice::Dark, IconName::Moon},
    {"theme.system", ThemeChoice::System, IconName::Monitor},
}};

}  // namespace

std::string_view theme_choice_name(ThemeChoice choice) {
  switch (choice) {
    case ThemeChoice::Light: return "Light";
    case ThemeChoice::Dark: return "Dark";
    case ThemeChoice::System: return "System";
  }
  // Reached only by a value outside the enum, such as one made by a cast.
  return "System";
}

AnyElement ThemeSelector::render(Window&, App& app) {
  std::string_view selected = value_ == ThemeChoice::Light  ? kAppearances[0].key
                              : value_ == ThemeChoice::Dark ? kAppearances[1].key
                                                            : kAppearances[2].key;
  buttons::segmented::SegmentedControl control(id_, std::string(selected));
  for (const Appearance& appearance : kAppearances)
    control = buttons::segmented::segmented_option(std::move(control), std::string(appearance.key),
                                                   i18n::translate(app, appearance.key), appearance.icon);
  // Copies the shared pointer so that the handler does not capture this, and the function stays
  // alive as long as the handler does.
  auto on_change = on_change_;
  control = buttons::segmented::segmented_on_change(std::move(control), [on_change](const std::string& key, Window& window,
                                                                                   App& app) {
    const Appearance* chosen = nullptr;
    for (const Appearance& appearance : kAppearances)
      if (appearance.key == key) chosen = &appearance;
    // The keys offered come from the table itself, so a miss means the two disagree; stopping here
    // keeps the null pointer from being read below.
    if (!chosen) ulvo_base::fatal("an appearance the control offers");
    ulvo_base::log::info(kTarget, "theme selector: {}", theme_choice_name(chosen->choice));
    // An empty function is allowed; the choice is then only logged.
    if (*on_change) (*on_change)(chosen->choice, window, app);
  });
  return AnyElement(std::move(control));
}

}  // namespace ulvo_components::settings::appearance
