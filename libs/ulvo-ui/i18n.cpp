/*
 * Picks one of two built-in text catalogues at start-up and answers text lookups from it.
 * init_locale turns the language setting into a locale text, narrows that to a catalogue code and
 * leaves an I18n global in the app. The lookups read that global, so init_locale or
 * install_catalogs has to run before them, and init_locale itself needs the settings global.
 */
#include "libs/ulvo-ui/i18n.h"

#include <fmt/format.h>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-platform/env.h"
#include "libs/ulvo-platform/user.h"
#include "libs/ulvo-ui/catalog.h"
#include "libs/ulvo-ui/settings.h"

namespace ulvo_ui::i18n {

namespace lib = ulvo_components::i18n;
using ulvo_platform::settings::Language;

std::string_view catalog_locale(std::string_view locale) {
  // The size check comes first so that a one-letter or empty text is not indexed past its end.
  // Whatever follows the two letters is ignored: "zh_TW.UTF-8" gives "zh-CN", "fr_FR" gives
  // "en-US".
  if (locale.size() >= 2 && (locale[0] == 'z' || locale[0] == 'Z') && (locale[1] == 'h' || locale[1] == 'H')) {
    return "zh-CN";
  }
  return "en-US";
}

std::string locale_source(Language language) {
  const bool overridden = ulvo_platform::env::env_text("ULVO_LOCALE").has_value();
  if (!overridden && language == Language::EnUs) return "en-US";
  if (!overridden && language == Language::ZhCn) return "zh-CN";
  return ulvo_platform::user::system_locale();
}

void init_locale(ulvo_gui::App& app) {
  const std::string source = locale_source(app.global<settings::Current>().settings.language);
  // Only a built-in catalogue's code reaches the library, so no system locale can stop start-up.
  const std::string_view catalog = catalog_locale(source);
  ulvo_base::log::info(kLogTarget, "i18n: locale {} -> {}", source, catalog);
  install_catalogs(catalog, app);
}

void install_catalogs(std::string_view catalog, ulvo_gui::App& app) {
  lib::I18n i18n = lib::i18n_new(catalog);
  i18n = lib::with_catalog(std::move(i18n), "en-US", catalog::english_catalog());
  i18n = lib::with_catalog(std::move(i18n), "zh-CN", catalog::chinese_catalog());
  app.set_global(std::move(i18n));
}

std::string tr(const ulvo_gui::App& app, std::string_view key, std::span<const Arg> args) {
  return lib::i18n_lookup(app.global<lib::I18n>(), key, args);
}

std::string tr(const ulvo_gui::App& app, std::string_view key, std::initializer_list<Arg> args) {
  return tr(app, key, std::span<const Arg>(args.begin(), args.size()));
}

std::string tr_count(const ulvo_gui::App& app, std::string_view key, std::uint64_t count,
                     std::initializer_list<Arg> args) {
  // A count of 1 turns the key "files" into "files.one"; 0 and 2 both use "files" itself.
  if (count == 1) return tr(app, fmt::format("{}.one", key), args);
  return tr(app, key, args);
}

std::vector<PaletteEntry> command_palette_entries(const ulvo_gui::App& app,
                                                  std::span<const commands::FileCommand* const> rows) {
  std::vector<PaletteEntry> entries;
  entries.reserve(rows.size());
  for (const auto* row : rows) {
    // The strings are copied, so the entries outlive `rows`. Each pointer is dereferenced
    // unchecked and must not be null.
    entries.push_back({std::string(row->id), tr(app, fmt::format("command.{}", row->id)), std::string(row->key)});
  }
  return entries;
}

}  // namespace ulvo_ui::i18n
