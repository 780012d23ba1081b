#pragma once
// The locale of the running application, chosen once at start from `ULVO_LOCALE`, the suite's
// "language" setting and the system locale, and the text lookups the suite uses.
//
//   init_locale(app);                                  // after init_settings
//   tr(app, "menu.app.quit", {{"app", "UlvoTree"}});   // "Quit UlvoTree"

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "components/src/i18n.h"
#include "libs/ulvo-platform/settings.h"
#include "libs/ulvo-ui/commands.h"

namespace ulvo_gui {
class App;
}

namespace ulvo_ui::i18n {

inline constexpr std::string_view kLogTarget = "ulvo_ui::i18n";

using Arg = ulvo_components::i18n::Arg;

// "zh-CN" when the text starts with "zh" in any letter case, else "en-US".
std::string_view catalog_locale(std::string_view locale);

// The text the locale is chosen from: the language setting's own tag when it names one and
// `ULVO_LOCALE` is unset, else the system locale (which `ULVO_LOCALE` overrides).
std::string locale_source(ulvo_platform::settings::Language language);

// Chooses the locale from the `Current` settings, logs "i18n: locale {} -> {}" and installs it.
void init_locale(ulvo_gui::App& app);
// Sets the `I18n` global: the given catalogue active, both built-in catalogues present.
void install_catalogs(std::string_view catalog, ulvo_gui::App& app);

std::string tr(const ulvo_gui::App& app, std::string_view key, std::initializer_list<Arg> args = {});
std::string tr(const ulvo_gui::App& app, std::string_view key, std::span<const Arg> args);
// The key with ".one" appended when `count` is exactly 1; the count is not added to the arguments.
std::string tr_count(const ulvo_gui::App& app, std::string_view key, std::uint64_t count,
                     std::initializer_list<Arg> args = {});

// One row of the palette's File group.
struct PaletteEntry {
  std::string id;
  std::string title;
  std::string key;
  bool operator==(const PaletteEntry&) const = default;
};
std::vector<PaletteEntry> command_palette_entries(const ulvo_gui::App& app,
                                                  std::span<const commands::FileCommand* const> rows);

}  // namespace ulvo_ui::i18n
