/*
 * Readies an app for the component library: it checks the assets, registers the fonts, then
 * installs the theme and the key bindings. The two steps that can fail come first, so an error
 * returns before the theme or any key binding is touched.
 */
#include "components/src/init.h"

#include <fmt/format.h>

#include "components/src/keymaps.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components {

namespace {

// What an app that has not set an asset source offers: nothing.
class NoAssets final : public ulvo_gui::AssetSource {
 public:
  ulvo_base::Result<std::optional<ulvo_gui::AssetBytes>> load(std::string_view) const override {
    // An empty optional says that there is no such file, without reporting an error.
    return std::optional<ulvo_gui::AssetBytes>();
  }
  ulvo_base::Result<std::vector<std::string>> list(std::string_view) const override {
    return std::vector<std::string>();
  }
};

}  // namespace

ulvo_base::Status components_init(ulvo_gui::App& app) { return components_init(app, text_system_fonts(app)); }

ulvo_base::Status components_init(ulvo_gui::App& app, const AddFonts& add_fonts) {
  NoAssets none;
  const ulvo_gui::AssetSource* source = ulvo_gui::asset_source(app);
  // An app with no source goes through the same check with `NoAssets`, so it gets the same error
  // message as one with an incomplete source.
  auto missing = assets::missing_assets(assets::asset_paths(), source ? *source : none);
  if (!missing.empty())
    return ulvo_base::Error(
        ulvo_base::ErrorKind::NotFound,
        fmt::format("ulvo: the asset source lacks {} of Ulvo's files, first {}; pass "
                    "`ulvo_components::Assets`, or `Assets::before` your own, to "
                    "`ulvo_gui::set_asset_source`",
                    missing.size(), missing.front()));
  ulvo_base::log::info("ulvo_components", "assets: the app's source loads all of Ulvo's files");

  auto fonts = register_fonts(add_fonts);
  if (!fonts.ok()) return fonts.error().wrap("ulvo: embedded fonts failed to register");

  theme::theme_init(app);
  keymaps::bind_focus_keys(app);
  keymaps::bind_text_input_keys(app);
  keymaps::bind_code_editor_keys(app);
  keymaps::bind_terminal_keys(app);
  keymaps::bind_rich_text_keys(app);
  keymaps::bind_markdown_document_keys(app);
  return {};
}

AddFonts text_system_fonts(ulvo_gui::App& app) {
  // The lambda holds `app` by reference and must not outlive it. The text system is looked up when
  // the lambda runs, not when it is made. Fonts accepted before a refusal are not taken back here.
  return [&app](std::vector<ulvo_gui::AssetBytes> fonts) -> ulvo_base::Status {
    ulvo_gui::TextSystem& system = ulvo_gui::text_system(app);
    for (std::size_t i = 0; i < fonts.size(); ++i) {
      auto families = system.register_font(fonts[i]);
      // Counted from one for the reader: a refusal at index 2 of seven fonts reads "font 3 of 7".
      if (!families)
        return families.error().wrap(fmt::format("font {} of {} was refused", i + 1, fonts.size()));
    }
    return {};
  };
}

ulvo_base::Status register_fonts(const AddFonts& add_fonts) {
  auto fonts = assets::collect_font_data(assets::asset_paths());
  if (!fonts.ok()) return fonts.error();
  // The count is logged before the call below moves the fonts away.
  ulvo_base::log::info("ulvo_components::assets", "assets: registering {} fonts", fonts->size());
  return add_fonts(std::move(fonts.value()));
}

}  // namespace ulvo_components
