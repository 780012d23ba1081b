#pragma once
// Making the component library ready before a window opens: the app's asset source must load
// every embedded file, the fonts register with the framework's text system, the theme is
// installed and the key maps of the library's key contexts are bound.
//
//   ulvo_gui::set_asset_source(app, std::make_shared<ulvo_components::Assets>());
//   if (auto status = ulvo_components::components_init(app); !status) report(status.error());

#include <functional>
#include <vector>

#include "components/src/assets.h"
#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/asset_source.h"

namespace ulvo_gui {
class App;
}

namespace ulvo_components {

using assets::Assets;

// An operation that adds fonts from byte buffers (which stay valid for the life of the program).
using AddFonts = std::function<ulvo_base::Status(std::vector<ulvo_gui::AssetBytes> fonts)>;

// Runs once, after the app's asset source is set (`ulvo_gui::set_asset_source`) and before any
// window of the library opens; the fonts go to the app's text system. The first failure returns
// at once; after a failure the library must not be used.
ulvo_base::Status components_init(ulvo_gui::App& app);
// The same with the fonts handed to `add_fonts` instead (a text system that refuses them, in tests).
ulvo_base::Status components_init(ulvo_gui::App& app, const AddFonts& add_fonts);

// Registers each font with the app's text system, in order; the first refusal is the answer.
AddFonts text_system_fonts(ulvo_gui::App& app);

// Hands the seven embedded fonts, in table order, to `add_fonts`.
ulvo_base::Status register_fonts(const AddFonts& add_fonts);

}  // namespace ulvo_components
