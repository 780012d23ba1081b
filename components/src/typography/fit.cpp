#include "components/src/typography/fit.h"

#include <algorithm>
#include <cmath>
#include <compare>

#include <fmt/format.h>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/canvas.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/line_width.h"
#include "libs/ulvo-gui/text.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::typography::fit {

namespace {

constexpr std::string_view kEllipsis = "…";

// Widths compare in the total order of floating-point numbers, so that a NaN from a broken
// measure still gives a definite answer.
bool wider(float width, float available) { return std::strong_order(width, available) > 0; }

bool is_cut_punctuation(char c) { return c == ',' || c == '.' || c == ':' || c == ';'; }

}  // namespace

std::vector<std::size_t> char_starts(std::string_view text) {
  std::vector<std::size_t> starts;
  starts.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) starts.push_back(i);
  starts.push_back(text.size());
  return starts;
}

ulvo_gui::Div room_for(ulvo_gui::Div column, std::span<const std::string> texts) {
  for (const std::string& text : texts)
    column = std::move(column).child(
        ulvo_gui::div().invisible().h(ulvo_gui::px(0)).overflow_hidden().child(ulvo_gui::text(text).no_wrap()));
  return column;
}

std::string cut_with_ellipsis(std::string_view text, const std::vector<std::size_t>& starts, std::size_t k) {
  std::string_view cut = text.substr(0, starts[k]);
  for (;;) {
    std::string_view trimmed = ulvo_base::trim_unicode_whitespace_end(cut);
    if (!trimmed.empty() && is_cut_punctuation(trimmed.back())) trimmed.remove_suffix(1);
    if (trimmed.size() == cut.size()) break;
    cut = trimmed;
  }
  std::string out(cut);
  out += kEllipsis;
  return out;
}

std::string fit_text(std::string_view text, float available, const MeasureLine& measure) {
  if (!wider(measure(text), available)) return std::string(text);
  return cut_text(text, available, measure);
}

std::string cut_text(std::string_view text, float available, const MeasureLine& measure) {
  if (wider(measure(kEllipsis), available)) return {};
  std::string valid = ulvo_base::utf8_lossy(text);
  std::vector<std::size_t> starts = char_starts(valid);
  std::size_t low = 0;
  std::size_t high = starts.size() - 1;
  while (low < high) {
    std::size_t mid = (low + high + 1) / 2;
    if (wider(measure(cut_with_ellipsis(valid, starts, mid)), available))
      high = mid - 1;
    else
      low = mid;
  }
  return cut_with_ellipsis(valid, starts, low);
}

namespace {

constexpr std::string_view kLogTarget = "ulvo_components::typography::fit";

std::vector<ulvo_gui::TextRun> one_run(std::string_view text, const ulvo_gui::TextStyle& style) {
  return {ulvo_gui::TextRun{static_cast<std::uint32_t>(text.size()), style}};
}

// The full text as one line: its natural size, whatever width the parent offers. It is there for
// its size only, so it draws nothing (drawing it in a transparent colour would look the same).
class OneLine : public ulvo_gui::Element {
 public:
  explicit OneLine(std::shared_ptr<const std::string> text) : text_(std::move(text)) {}

  ulvo_gui::layout::NodeId request_layout(ulvo_gui::Window& window, ulvo_gui::App& app) override {
    namespace id = ulvo_gui::element_id_detail;
    const ulvo_gui::TextStyle& style = window.text_style();
    float rem = window.rem_size();
    float line_height = style.line_height_px(rem);
    // Hashed a word at a time: the text may be megabytes long, and this runs every frame.
    std::uint64_t stamp = std::hash<std::string_view>{}(*text_);
    stamp = id::mix(stamp, id::fnv(style.font.family));
    stamp = id::mix(stamp, static_cast<std::uint64_t>(style.font.weight * 2 + style.font.italic));
    stamp = id::mix(stamp, static_cast<std::uint64_t>(style.pixel_size(rem) * 64));
    stamp = id::mix(stamp, static_cast<std::uint64_t>(line_height * 64));
    ulvo_gui::TextSystem* system = &ulvo_gui::text_system(app);
    auto measure = [system, text = text_, runs = one_run(*text_, style), rem,
                    line_height](const ulvo_gui::layout::MeasureRequest&) {
      return ulvo_gui::layout::Size{ulvo_gui::line_width(*system, *text, runs, rem), line_height};
    };
    return window.request_measured_layout(ulvo_gui::Style{}, std::move(measure), stamp);
  }

 private:
  std::shared_ptr<const std::string> text_;
};

// What the canvas's prepaint hands to its paint: the cut, shaped in the current text style.
struct CutLine {
  std::string text;
  std::vector<ulvo_gui::TextRun> runs;
  std::shared_ptr<const ulvo_gui::ShapedLine> line;
};

// The start of `text` that holds every character a cut at `available` can keep: up to the first
// caret past `available`, and on through the white space and punctuation a cut drops there, so
// that every longer cut keeps all of it and is too wide.
std::string_view reach_of(std::string_view text, float available, ulvo_gui::TextSystem& system,
                          const ulvo_gui::TextStyle& style, float rem) {
  std::size_t end = system.reach(text, one_run(text, style), rem, available);
  std::size_t from = end;
  while (from > 0 && (static_cast<unsigned char>(text[from - 1]) & 0xc0) == 0x80) --from;
  if (from > 0) --from;  // the character that ends at the caret
  while (from < text.size()) {
    std::size_t next = from + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xc0) == 0x80) ++next;
    std::string_view character = text.substr(from, next - from);
    bool dropped = ulvo_base::trim_unicode_whitespace_end(character).empty() ||
                   (character.size() == 1 && is_cut_punctuation(character.front()));
    from = next;
    if (!dropped) break;
  }
  return text.substr(0, std::max(end, from));
}

CutLine cut_to(std::string_view text, float available, ulvo_gui::Window& window, ulvo_gui::App& app) {
  ulvo_gui::TextSystem& system = ulvo_gui::text_system(app);
  const ulvo_gui::TextStyle& style = window.text_style();
  float rem = window.rem_size();
  auto width_of = [&](std::string_view piece) { return ulvo_gui::line_width(system, piece, one_run(piece, style), rem); };
  CutLine cut;
  if (!wider(width_of(text), available)) cut.text = std::string(text);
  else cut.text = cut_text(reach_of(text, available, system, style, rem), available, width_of);
  cut.runs = one_run(cut.text, style);
  cut.line = system.shape_line(cut.text, cut.runs, rem);
  return cut;
}

void paint_cut(ulvo_gui::Bounds box, const CutLine& cut, ulvo_gui::Window& window) {
  // The framework's text style carries no alignment yet, so every line is left-aligned.
  auto origin = place_line(box, cut.line->width, LineAlign::Left);
  if (!origin) {
    ulvo_base::log::error(kLogTarget, "ellipsis: a cut line failed to paint: {}", origin.error().chain());
    return;
  }
  float line_height = std::round(window.text_style().line_height_px(window.rem_size()));
  ulvo_gui::paint_line(window, *origin, line_height, cut.line, cut.runs, cut.text);
}

}  // namespace

ulvo_base::Result<ulvo_gui::Point> place_line(ulvo_gui::Bounds box, float line_width, LineAlign align) {
  float free = std::max(0.0f, box.size.width - line_width);
  float offset = align == LineAlign::Right ? free : align == LineAlign::Center ? free / 2 : 0;
  ulvo_gui::Point origin{box.origin.x + offset, box.origin.y};
  if (!std::isfinite(line_width) || !std::isfinite(origin.x) || !std::isfinite(origin.y))
    return ulvo_base::Error(ulvo_base::ErrorKind::InvalidData,
                            fmt::format("a line {} px wide has no place in a box {} px wide at ({}, {})",
                                        line_width, box.size.width, box.origin.x, box.origin.y));
  return origin;
}

ulvo_gui::AnyElement Ellipsis::render(ulvo_gui::Window&, ulvo_gui::App&) {
  using ulvo_gui::px;
  auto cut_layer = ulvo_gui::canvas(
      [text = text_](ulvo_gui::Bounds bounds, ulvo_gui::Window& window, ulvo_gui::App& app) {
        return cut_to(*text, bounds.size.width, window, app);
      },
      [](ulvo_gui::Bounds bounds, CutLine& cut, ulvo_gui::Window& window, ulvo_gui::App&) {
        paint_cut(bounds, cut, window);
      });
  return ulvo_gui::div()
      .relative()
      .overflow_hidden()
      .min_w(px(0))
      .child(OneLine(text_))
      .child(std::move(cut_layer).absolute().top(px(0)).left(px(0)).size_full());
}

}  // namespace ulvo_components::typography::fit
