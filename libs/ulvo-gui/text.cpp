#include "libs/ulvo-gui/text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <string_view>

#include "libs/ulvo-gui/line_width.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_gui {

layout::NodeId Text::request_layout(Window& window, App& app) {
  const TextStyle& base = window.text_style();
  inherited_ = base;
  runs_.clear();
  if (styled_.empty()) {
    runs_.push_back({static_cast<std::uint32_t>(text_->size()), base});
  } else {
    for (const StyledRun& run : styled_) {
      TextRun resolved{run.length, base};
      run.style.apply_to(resolved.style);
      runs_.push_back(std::move(resolved));
    }
  }
  float rem = window.rem_size();
  TextSystem* system = &text_system(app);
  // A long text is hashed once while it lives, not at every look-up of the frame's layout and
  // paint (some texts are megabytes long); a text kept from frame to frame, once in all.
  system->share(text_);
  std::uint64_t stamp = system->digest(*text_);
  for (const TextRun& run : runs_) {
    stamp = element_id_detail::mix(stamp, run.length);
    stamp = element_id_detail::mix(stamp, element_id_detail::fnv(run.style.font.family));
    stamp = element_id_detail::mix(stamp, run.style.font.face_bits());
    stamp = element_id_detail::mix(stamp, static_cast<std::uint64_t>(run.style.pixel_size(rem) * 64));
    stamp = element_id_detail::mix(stamp, static_cast<std::uint64_t>(run.style.line_height_px(rem) * 64));
  }
  stamp = element_id_detail::mix(stamp, truncate_ ? 3 : no_wrap_ ? 4 : 2);
  // The measures below keep the rem size they were made with.
  stamp = element_id_detail::mix(stamp, std::bit_cast<std::uint32_t>(rem));
  // A measure is made only when the text or its shaping changed: it copies the text and runs.
  const Style style;
  if (truncate_) {
    // Min-content 0 and max-content the whole line, one line high.
    return window.request_measured_layout(style, stamp, [&]() -> layout::MeasureFn {
      return [system, text = text_, runs = runs_, rem](const layout::MeasureRequest& request) {
        float width = 0;
        if (request.known_width) width = *request.known_width;
        else if (request.available_width.kind != layout::AvailableSpace::Kind::MinContent) {
          width = line_width(*system, *text, runs, rem);
          if (request.available_width.is_definite()) width = std::min(width, request.available_width.value);
        }
        return layout::Size{width, runs.front().style.line_height_px(rem)};
      };
    });
  }
  if (no_wrap_) {
    return window.request_measured_layout(style, stamp, [&]() -> layout::MeasureFn {
      return [system, text = text_, runs = runs_, rem](const layout::MeasureRequest& request) {
        auto natural = system->wrap(*text, runs, rem, std::nullopt);
        return layout::Size{request.known_width ? *request.known_width : natural->width, natural->height()};
      };
    });
  }
  return window.request_measured_layout(style, stamp, [&]() -> layout::MeasureFn {
    // The rows last measured are held while the measure lives, so that the text system keeps
    // them (and a long text's placing) for the frame that paints them, however late it comes.
    auto measured = std::make_shared<std::shared_ptr<const WrappedText>>();
    return [system, text = text_, runs = runs_, rem, measured](const layout::MeasureRequest& request) {
      std::optional<float> width = request.known_width;
      bool min_content = false;
      if (!width) {
        if (request.available_width.is_definite()) width = request.available_width.value;
        else min_content = request.available_width.kind == layout::AvailableSpace::Kind::MinContent;
      }
      auto natural = system->wrap(*text, runs, rem, std::nullopt);
      auto wrapped = (min_content || (width && natural->width > *width))
                         ? system->wrap(*text, runs, rem, width, min_content)
                         : natural;
      *measured = wrapped;
      return layout::Size{request.known_width ? *request.known_width : wrapped->width, wrapped->height()};
    };
  });
}

namespace {

// The runs with what they inherited of colour and lines taken from the style as painted (a hover
// or focus style refines it after layout); what a run set itself stays.
std::vector<TextRun> repainted(std::span<const TextRun> runs, const TextStyle& laid_out, const TextStyle& painted) {
  std::vector<TextRun> out(runs.begin(), runs.end());
  for (TextRun& run : out) {
    if (run.style.color == laid_out.color) run.style.color = painted.color;
    if (run.style.background == laid_out.background) run.style.background = painted.background;
    if (run.style.underline == laid_out.underline) run.style.underline = painted.underline;
    if (run.style.strikethrough == laid_out.strikethrough) run.style.strikethrough = painted.strikethrough;
  }
  return out;
}

}  // namespace

std::shared_ptr<const WrappedText> Text::rows_in(Bounds bounds, Window& window, App& app) const {
  TextSystem& system = text_system(app);
  float rem = window.rem_size();
  // Layout snaps both edges to device pixels, which narrows a box by up to one device pixel; a
  // line that fit before rounding still fits.
  float snapped_away = 1.0f / window.scale_factor();
  auto wrapped = system.wrap(*text_, runs_, rem, std::nullopt);
  if (!no_wrap_ && wrapped->width > bounds.size.width + snapped_away)
    wrapped = system.wrap(*text_, runs_, rem, bounds.size.width);
  return wrapped;
}

std::optional<Bounds> Text::painted_area(Bounds bounds, Window& window, App& app) {
  // A truncated line draws inside its box only.
  if (truncate_) return bounds;
  // Rows start at the top of the box and run down as far as there are rows; a word wider than
  // the box, or a line that never wraps, reaches past it to either side.
  constexpr float far = 1e7f;
  Bounds across{{bounds.left() - far, bounds.top()}, {bounds.size.width + 2 * far, bounds.size.height}};
  // Below what shows, however many rows it has: no need to find them.
  if (bounds.top() >= window.content_mask().bottom()) return across;
  wrapped_ = rows_in(bounds, window, app);
  float height = std::max(bounds.size.height, wrapped_->line_height * static_cast<float>(wrapped_->rows.size()));
  across.size.height = height;
  return across;
}

void Text::paint(Bounds bounds, Window& window, App& app) {
  TextSystem& system = text_system(app);
  float rem = window.rem_size();
  float snapped_away = 1.0f / window.scale_factor();
  std::vector<TextRun> refined;
  std::span<const TextRun> runs = runs_;
  if (window.text_style() != inherited_) {
    refined = repainted(runs_, inherited_, window.text_style());
    runs = refined;
  }
  if (truncate_) {
    auto line = system.truncate_line(*text_, runs_, rem, bounds.size.width + snapped_away);
    // A cut line's bytes are those of the text's head, then those of the "…".
    std::string shown;
    if (window.scene().keeps_texts) {
      constexpr std::string_view kEllipsis = "…";
      shown = line->cut ? text_->substr(0, line->end - kEllipsis.size()) : *text_;
      if (line->cut) shown += kEllipsis;
    }
    window.with_content_mask(bounds, [&] {
      paint_line(window, bounds.origin, runs_.front().style.line_height_px(rem), std::move(line), runs, shown);
    });
    return;
  }
  auto wrapped = wrapped_ ? wrapped_ : rows_in(bounds, window, app);
  TextAlign align = runs_.empty() ? TextAlign::Left : runs_.front().style.align;
  const float line_height = wrapped->line_height;
  const Bounds mask = window.content_mask();
  // Rows above the mask are skipped without a look (a long text has thousands); the row before
  // the first that shows is where the loop starts, so rounding cannot lose one.
  std::size_t row = 0;
  if (line_height > 0 && mask.top() > bounds.origin.y) {
    float above = std::floor((mask.top() - bounds.origin.y) / line_height) - 1;
    row = std::min(wrapped->rows.size(), static_cast<std::size_t>(std::max(0.0f, above)));
  }
  float y = bounds.origin.y + line_height * static_cast<float>(row);
  for (; row < wrapped->rows.size(); ++row, y += line_height) {
    if (y > mask.bottom()) break;
    if (y + line_height < mask.top()) continue;
    float slack = std::max(bounds.size.width - wrapped->rows[row].width, 0.0f);
    float x = bounds.origin.x + (align == TextAlign::Center ? slack / 2 : align == TextAlign::Right ? slack : 0);
    const WrappedRow& shown = wrapped->rows[row];
    paint_line(window, {x, y}, line_height, wrapped->line(row), runs,
               std::string_view(*text_).substr(shown.start, shown.end - shown.start));
  }
}

void paint_line(Window& window, Point origin, float line_height, std::shared_ptr<const ShapedLine> line,
                std::span<const TextRun> runs, std::string_view shown) {
  GlyphsPrimitive glyphs;
  glyphs.origin = origin;
  glyphs.line_height = line_height;
  glyphs.line = std::move(line);
  std::uint32_t start = 0;
  glyphs.runs.reserve(runs.size());
  glyphs.run_starts.reserve(runs.size());
  for (const TextRun& run : runs) {
    glyphs.runs.push_back({run.style.color, run.style.background, run.style.underline, run.style.strikethrough});
    glyphs.run_starts.push_back(start);
    start += run.length;
  }
  window.paint_glyphs(std::move(glyphs), shown);
}

}  // namespace ulvo_gui
