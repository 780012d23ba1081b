#include "components/src/typography/fit.h"

#include <compare>

#include "libs/ulvo-base/text.h"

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

}  // namespace ulvo_components::typography::fit
