#include "components/src/navigation/tabs.h"

#include <algorithm>
#include <array>

#include "components/src/theme.h"

namespace ulvo_components::navigation::tabs {

using ulvo_gui::App;
using ulvo_gui::Window;

namespace {

constexpr std::array<float, 8> kTextSizes{11, 12, 13, 14, 16, 20, 24, 32};

}  // namespace

float measure_tab_label(std::string_view text, std::uint8_t size_class, Window& window, App& app, int weight) {
  const theme::Theme& theme = app.global<theme::Theme>();
  float rem = window.rem_size();
  ulvo_gui::TextStyle style = window.text_style();
  style.font.weight = weight;
  style.size_scale = 1;
  style.font_size = ulvo_gui::px(kTextSizes[std::min<std::size_t>(size_class, kTextSizes.size() - 1)] *
                                 theme.text_scale / 16 * rem);
  std::array runs{ulvo_gui::TextRun{static_cast<std::uint32_t>(text.size()), std::move(style)}};
  return ulvo_gui::text_system(app).shape_line(text, runs, rem)->width;
}

}  // namespace ulvo_components::navigation::tabs
