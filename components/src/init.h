#pragma once
// Making the component library ready before a window opens: the app's asset source must load
// every embedded file, the fonts register with the text system, the theme is installed and the
// key maps of the library's key contexts are bound.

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

// The text system's operation that adds fonts from byte buffers (which stay valid for the life
// of the program).
using AddFonts = std::function<ulvo_base::Status(std::vector<ulvo_gui::AssetBytes> fonts)>;

// What the library takes from the framework's app beyond its globals and key map: the asset
// source the app was given and its text system's font registration.
struct InitServices {
  const ulvo_gui::AssetSource& assets;
  AddFonts add_fonts;
};

// Runs once, after the app's asset source is set and before any window of the library opens.
// The first failure returns at once; after a failure the library must not be used.
ulvo_base::Status components_init(ulvo_gui::App& app, const InitServices& services);

// Hands the seven embedded fonts, in table order, to `add_fonts`.
ulvo_base::Status register_fonts(const AddFonts& add_fonts);

}  // namespace ulvo_components
