#include "components/src/init.h"

#include <fmt/format.h>

#include "components/src/keymaps.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/app.h"

namespace ulvo_components {

ulvo_base::Status components_init(ulvo_gui::App& app, const InitServices& services) {
  auto missing = assets::missing_assets(assets::asset_paths(), services.assets);
  if (!missing.empty())
    return ulvo_base::Error(
        ulvo_base::ErrorKind::NotFound,
        fmt::format("ulvo: the asset source lacks {} of Ulvo's files, first {}; pass "
                    "`ulvo_components::Assets`, or `Assets::before` your own, to "
                    "`ulvo_gui::App::set_asset_source`",
                    missing.size(), missing.front()));
  ulvo_base::log::info("ulvo_components", "assets: the app's source loads all of Ulvo's files");

  auto fonts = register_fonts(services.add_fonts);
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

ulvo_base::Status register_fonts(const AddFonts& add_fonts) {
  auto fonts = assets::collect_font_data(assets::asset_paths());
  if (!fonts.ok()) return fonts.error();
  ulvo_base::log::info("ulvo_components::assets", "assets: registering {} fonts", fonts->size());
  return add_fonts(std::move(fonts.value()));
}

}  // namespace ulvo_components
