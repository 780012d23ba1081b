#pragma once
// Highlight styles: the parts of a text style that a layer of highlighting (syntax colours,
// search matches, diagnostics, the bracket under the caret) sets over a byte range of a line.
// Layers are combined in order with `combine`: a later text colour is blended over the earlier
// one, every other part is taken from the later layer when it sets it. `apply_to` lays the
// result over a whole text style for shaping and painting.
//
//   HighlightStyle bold_bracket = combine(syntax_colour, HighlightStyle{.weight = weight_bold});

#include <optional>

#include "libs/ulvo-gui/color.h"
#include "libs/ulvo-gui/text_style.h"

namespace ulvo_gui {

struct HighlightStyle {
  std::optional<Hsla> color;
  std::optional<Hsla> background;
  std::optional<int> weight;
  std::optional<bool> italic;
  std::optional<Underline> underline;
  std::optional<Strikethrough> strikethrough;
  // How far the text fades out: 0 leaves it as it is, 1 makes it invisible.
  std::optional<float> fade;

  bool operator==(const HighlightStyle&) const = default;

  // Sets the parts this style names on `style`; a fade multiplies the text colour's alpha.
  void apply_to(TextStyle& style) const;
};

// `above` painted over `below` with the usual alpha-over rule.
Hsla blend_over(Hsla below, Hsla above);

// `later` over `earlier`: text colours blend, every other part comes from `later` when set.
HighlightStyle combine(const HighlightStyle& earlier, const HighlightStyle& later);

}  // namespace ulvo_gui
