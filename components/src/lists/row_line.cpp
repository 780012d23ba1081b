/*
 * Fits the texts of one list row into the width it gets and draws them. The constructor escapes
 * the texts, request_layout resolves a style per part and reports the width of all parts whole,
 * prepaint hands the real width to fit_parts and keeps the boxes it returns, and paint draws from
 * those boxes without fitting again. The three run in that order, sharing the resolved styles;
 * prepaint and paint do nothing before a layout. fit_parts knows no fonts: it sees widths only
 * through a callback, as do the two cut functions.
 */
#include "components/src/lists/row_line.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <numeric>

#include <fmt/format.h>

#include "components/src/typography/fit.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/element_id.h"
#include "libs/ulvo-gui/line_width.h"
#include "libs/ulvo-gui/paint.h"
#include "libs/ulvo-gui/text.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::lists::row_line {

namespace {

constexpr std::string_view kEllipsis = "…";

// A total order instead of a plain comparison: a positive NaN ranks above every number and so
// counts as too wide, not as fitting.
bool wider(float width, float available) { return std::strong_order(width, available) > 0; }

// The runs of an escaped text as drawn (cut or whole): each escape (\n, \\, \u{200b}, or
// what a cut left of one) on a faint ground of the text's colour, so that it
// never reads like the same characters typed in a name.
std::vector<ulvo_gui::TextRun> marked_escapes(std::string_view text, const ulvo_gui::TextStyle& style) {
  ulvo_gui::TextStyle marked = style;
  marked.background = ulvo_gui::Hsla{style.color.h, style.color.s, style.color.l, style.color.a * 0.18f};
  std::vector<ulvo_gui::TextRun> runs;
  const auto add = [&](std::size_t length, const ulvo_gui::TextStyle& in) {
    if (length == 0) return;
    // Neighbouring pieces of one style join into one run, so two escapes in a row share one
    // ground.
    if (!runs.empty() && runs.back().style == in) {
      runs.back().length += static_cast<std::uint32_t>(length);
    } else {
      runs.push_back({static_cast<std::uint32_t>(length), in});
    }
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t escape = text.find('\\', at);
    add((escape == std::string_view::npos ? text.size() : escape) - at, style);
    if (escape == std::string_view::npos) break;
    std::size_t end = std::min(text.size(), escape + 2);
    if (text.substr(escape + 1).starts_with("u{")) {
      const std::size_t close = text.find('}', escape);
      end = close == std::string_view::npos ? text.size() : close + 1;
    }
    add(end - escape, marked);
    at = end;
  }
  return runs;
}

// The chip padding of a part on either side together, in pixels.
float padding_of(const Part& part, float rem) { return part.chip ? 2 * part.chip->padding * rem : 0; }

}  // namespace

Part name_part(std::string text, Cut cut) {
  Part part;
  part.text = std::move(text);
  part.name = true;
  part.cut = cut;
  return part;
}

// With least left at 0 the part is shown whole or dropped; it can be cut only once a caller gives
// it a least width.
Part detail_part(std::string text, std::uint8_t rank) {
  Part part;
  part.text = std::move(text);
  part.rank = rank;
  return part;
}

RowLine::RowLine(std::vector<Part> parts, float gap_rems) : parts_(std::move(parts)), gap_rems_(gap_rems) {
  // Escaping comes before any measuring, so widths, cuts and painting all work on the text that is
  // really drawn.
  for (Part& part : parts_) {
    std::string shown = ulvo_base::controls_escaped(part.text);
    part.escaped = shown != part.text;
    part.text = std::move(shown);
  }
}

std::string count_text(std::size_t hidden) { return fmt::format("+{}", hidden); }

// Bisects for the greatest number of kept characters that fits, which assumes that keeping more
// never makes the text narrower. The lone ellipsis is returned unmeasured, so the result can be
// wider than `available`.
std::string middle_cut(std::string_view text, float available, const std::function<float(std::string_view)>& measure) {
  if (!wider(measure(text), available)) return std::string(text);
  const std::string valid = ulvo_base::utf8_lossy(text);
  // The last entry is taken as the end of the text, so a tail of 0 characters starts there and
  // adds nothing. Cutting at these entries keeps characters whole.
  const std::vector<std::size_t> starts = typography::fit::char_starts(valid);
  const std::size_t count = starts.size() - 1;
  // `kept` characters: the head has the one more when they are odd.
  auto cut = [&](std::size_t kept) {
    // Keeping 5 characters of abcdefgh gives a head of 3 and a tail of 2: abc…gh.
    const std::size_t head = (kept + 1) / 2, tail = kept / 2;
    std::string out = valid.substr(0, starts[head]);
    out += kEllipsis;
    out += valid.substr(starts[count - tail]);
    return out;
  };
  // The whole text is already known to be too wide, so count - 1 is the most worth trying; an
  // empty text gets 0 instead of wrapping below zero.
  std::size_t low = 0, high = count == 0 ? 0 : count - 1;
  while (low < high) {
    // Rounds up so that low moves on: with low 3 and high 4 it tries 4, where rounding down could
    // try 3 for ever.
    const std::size_t mid = (low + high + 1) / 2;
    if (wider(measure(cut(mid)), available)) high = mid - 1;
    else low = mid;
  }
  return cut(low);
}

std::string path_cut(std::string_view path, float available, const std::function<float(std::string_view)>& measure) {
  if (!wider(measure(path), available)) return std::string(path);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return middle_cut(path, available, measure);
  const std::string_view tail = path.substr(slash);  // "/name"
  const std::string folder = ulvo_base::utf8_lossy(path.substr(0, slash));
  const std::vector<std::size_t> starts = typography::fit::char_starts(folder);
  // The tail brings its own slash: src/lists/item.h with 4 folder characters kept becomes
  // src/…/item.h.
  auto cut = [&](std::size_t kept) {
    std::string out = folder.substr(0, starts[kept]);
    out += kEllipsis;
    out += tail;
    return out;
  };
  // The folder's head as long as it fits beside the file name; with no room for two of its
  // characters, the file name alone, cut in its middle when it must be.
  std::size_t low = 0, high = starts.size() - 1;
  while (low < high) {
    const std::size_t mid = (low + high + 1) / 2;
    if (wider(measure(cut(mid)), available)) high = mid - 1;
    else low = mid;
  }
  if (low >= 2) return cut(low);
  return middle_cut(path.substr(slash + 1), available, measure);
}

// Works in passes over arrays indexed like `parts`. The parts that are no names give way until the
// line fits, held parts and chips take back room that is left, the names divide the remainder, and
// the boxes are laid from left to right. `shown` and `cut_to` carry the decisions from pass to
// pass, and need() reads them afresh at each call.
std::vector<Placed> fit_parts(std::span<const Part> parts, float width, float gap, float rem, const Measure& measure) {
  const std::size_t n = parts.size();
  std::vector<float> box(n), natural(n);
  std::vector<bool> shown(n, true);
  std::vector<std::optional<float>> cut_to(n);
  std::optional<std::size_t> first_chip;
  for (std::size_t i = 0; i < n; ++i) {
    natural[i] = measure(i, parts[i].text);
    // The box is what the part takes on the line: a plain 50 pixel text in a column of 5 rem, at
    // 16 pixels to the rem, has a box of 80.
    box[i] = std::max(parts[i].column * rem, natural[i] + padding_of(parts[i], rem));
    if (parts[i].chip && !first_chip) first_chip = i;
  }
  std::size_t hidden_chips = 0;
  bool count_shown = true;
  auto counting = [&] { return hidden_chips > 0 && count_shown; };
  auto count_width = [&] {
    return counting() ? measure(n, count_text(hidden_chips)) + padding_of(parts[*first_chip], rem) : 0.0f;
  };
  // The width the line needs with the names at what they keep.
  auto need = [&] {
    float total = 0;
    // The count is an item of its own, so the first chip to be hidden brings in the count's width
    // and gap while its own go.
    std::size_t items = counting() ? 1 : 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!shown[i]) continue;
      ++items;
      const Part& part = parts[i];
      if (part.name) total += part.keeps > 0 ? std::min(box[i], part.keeps * rem) : box[i];
      else total += cut_to[i].value_or(box[i]);
    }
    return total + count_width() + gap * static_cast<float>(items > 0 ? items - 1 : 0);
  };
  std::vector<std::size_t> giving;
  for (std::size_t i = n; i-- > 0;)
    if (!parts[i].name) giving.push_back(i);
  // The list was filled from the last part to the first and the sort is stable, so equal ranks
  // give way from the right: ranks 1, 2, 1 at indices 1, 2, 3 go in the order 2, 3, 1.
  std::stable_sort(giving.begin(), giving.end(), [&](std::size_t a, std::size_t b) { return parts[a].rank > parts[b].rank; });
  std::vector<std::size_t> held;  // cut to their least while the others give way
  for (std::size_t i : giving) {
    const float over = need() - width;
    if (!wider(over, 0)) break;
    // need() still counts this part's whole box, so taking the excess from it makes the line fit
    // exactly. With 30 pixels too many, a box of 100 whose least is 64 becomes 70 and nothing
    // further gives way.
    if (parts[i].least > 0 && box[i] - over >= parts[i].least * rem) {
      cut_to[i] = box[i] - over;
      break;
    }
    if (parts[i].holds && parts[i].least > 0) {
      cut_to[i] = std::min(box[i], parts[i].least * rem);
      held.push_back(i);
      continue;
    }
    shown[i] = false;
    if (parts[i].chip) ++hidden_chips;
  }
  // A held part goes only where even the others' going left it too little; one that stays
  // takes back what they left.
  for (std::size_t i : held) {
    if (!wider(need() - width, 0)) break;
    shown[i] = false;
  }
  for (std::size_t i : held) {
    // need() includes the cut width already, so the difference is pure surplus: the first held
    // part takes it, up to its whole box, and the next sees what remains.
    if (shown[i]) cut_to[i] = std::min(box[i], *cut_to[i] + std::max(0.0f, width - need()));
  }
  // A chip that gave way comes back, cut, where the parts that gave way after it left it room:
  // the first ones first, each in place of its share of the count.
  for (std::size_t i = 0; i < n; ++i) {
    if (shown[i] || !parts[i].chip || parts[i].least <= 0) continue;
    shown[i] = true;
    // Uncounted before need() is asked, so the test sees the smaller count: when this was the only
    // hidden chip, "+1" and its gap are gone and their room is the chip's.
    --hidden_chips;
    cut_to[i] = std::min(box[i], parts[i].least * rem);
    if (wider(need() - width, 0)) {
      shown[i] = false;
      ++hidden_chips;
      cut_to[i].reset();
      break;
    }
    cut_to[i] = std::min(box[i], *cut_to[i] + std::max(0.0f, width - need()));
  }

  // The names share what the others leave, each up to its whole width; the count goes too
  // where they would get less than their least.
  float others = 0, names_whole = 0, names_least = 0;
  std::size_t items = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!shown[i]) continue;
    ++items;
    if (parts[i].name) {
      names_whole += box[i];
      names_least += std::min(box[i], parts[i].least * rem);
    } else {
      others += cut_to[i].value_or(box[i]);
    }
  }
  // `items` leaves the count out, and with it the line has exactly `items` gaps, hence no - 1.
  // Once `count_shown` is false, counting() and count_width() report nothing for the rest of the
  // function.
  if (counting() && width - others - gap * static_cast<float>(items) - count_width() < names_least) count_shown = false;
  if (counting()) {
    others += count_width();
    ++items;
  }
  const float gaps = gap * static_cast<float>(items > 0 ? items - 1 : 0);
  const float for_names = std::max(0.0f, width - others - gaps);
  std::vector<float> given(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (!shown[i]) continue;
    // Names too wide together shrink in proportion: boxes of 120 and 60 with 90 left get 60 and
    // 30. The divisor is above zero here, because `for_names` is never negative.
    if (parts[i].name) given[i] = names_whole <= for_names ? box[i] : for_names * box[i] / names_whole;
    else given[i] = cut_to[i].value_or(box[i]);
  }
  float used = gaps + count_width();
  for (std::size_t i = 0; i < n; ++i)
    if (shown[i]) used += given[i];
  // Added in full to a part that fills, so a line has room for one such part.
  const float spare = std::max(0.0f, width - used);

  std::vector<Placed> out;
  float x = 0;
  auto place_count = [&] {
    const float text_width = measure(n, count_text(hidden_chips));
    out.push_back({n, count_text(hidden_chips), x, text_width + padding_of(parts[*first_chip], rem), text_width});
    x += out.back().width + gap;
  };
  std::optional<std::size_t> last_chip;
  for (std::size_t i = 0; i < n; ++i)
    if (shown[i] && parts[i].chip) last_chip = i;
  bool counted = !counting();
  for (std::size_t i = 0; i < n; ++i) {
    // Every chip gave way: the count stands where the first was.
    if (!counted && !last_chip && i == *first_chip) {
      place_count();
      counted = true;
    }
    if (!shown[i]) continue;
    const Part& part = parts[i];
    std::string text = part.text;
    float text_width = natural[i];
    const float room = given[i] - padding_of(part, rem);
    // Taking the padding off again can leave the room a rounding error below the text's width; the
    // hundredth of a pixel keeps a text that fits from being cut.
    if (wider(text_width, room + 0.01f)) {
      auto measure_part = [&](std::string_view piece) { return measure(i, piece); };
      switch (part.cut) {
        case Cut::End: text = typography::fit::fit_text(part.text, room, measure_part); break;
        case Cut::Middle: text = middle_cut(part.text, room, measure_part); break;
        case Cut::Path: text = path_cut(part.text, room, measure_part); break;
      }
      text_width = measure(i, text);
    }
    // A text cut to nothing goes whole, with its box.
    if (text.empty()) continue;
    const float box_width = given[i] + (part.fills ? spare : 0);
    out.push_back({i, std::move(text), x, box_width, text_width});
    x += box_width + gap;
    if (!counted && last_chip == i) {
      place_count();
      counted = true;
    }
  }
  return out;
}

struct RowLine::Resolved {
  std::vector<ulvo_gui::TextStyle> styles;  // per part, then the count chip's
  float rem = 16;
  float line_height = 0;
  float height = 0;
  float gap = 0;

  float width_of(ulvo_gui::TextSystem& system, std::size_t part, std::string_view text) const {
    const ulvo_gui::TextRun run{static_cast<std::uint32_t>(text.size()), styles[part]};
    return ulvo_gui::line_width(system, text, std::span(&run, 1), rem);
  }
};

ulvo_gui::layout::NodeId RowLine::request_layout(ulvo_gui::Window& window, ulvo_gui::App& app) {
  namespace id = ulvo_gui::element_id_detail;
  auto resolved = std::make_shared<Resolved>();
  const ulvo_gui::TextStyle& base = window.text_style();
  resolved->rem = window.rem_size();
  resolved->line_height = base.line_height_px(resolved->rem);
  // Whole pixels, as a cut line is drawn: rows of such lines stack without drifting off the grid.
  resolved->height = std::round(resolved->line_height);
  resolved->gap = gap_rems_ * resolved->rem;
  // The stamp hashes what the measured size depends on, since the layout may keep a measure under
  // it. A new field that changes the width or the height must be mixed in as well. Lengths go in
  // as 64ths, and what is finer is lost.
  std::uint64_t stamp = id::mix(id::fnv(base.font.family), static_cast<std::uint64_t>(base.pixel_size(resolved->rem) * 64));
  stamp = id::mix(stamp, static_cast<std::uint64_t>(resolved->gap * 64));
  stamp = id::mix(stamp, static_cast<std::uint64_t>(resolved->line_height * 64));
  const Part* first_chip = nullptr;
  for (const Part& part : parts_) {
    ulvo_gui::TextStyle style = base;
    if (part.family) style.font.family = *part.family;
    if (part.weight) style.font.weight = *part.weight;
    if (part.tabular) style.tabular_figures = true;
    resolved->styles.push_back(std::move(style));
    if (part.chip) {
      resolved->height = std::max(resolved->height, std::round(part.chip->height * resolved->rem));
      if (!first_chip) first_chip = &part;
    }
    stamp = id::mix(stamp, std::hash<std::string_view>{}(part.text));
    stamp = id::mix(stamp, id::fnv(resolved->styles.back().font.family) + static_cast<std::uint64_t>(resolved->styles.back().font.weight));
    // Doubled to free the lowest bit for `tabular`: a tabular column of 5 rem without a chip gives
    // 5 * 64 * 2 + 1 = 641.
    stamp = id::mix(stamp, static_cast<std::uint64_t>((part.column + 2 * (part.chip ? part.chip->padding : 0)) * 64) * 2 + part.tabular);
    if (part.chip) stamp = id::mix(stamp, static_cast<std::uint64_t>(part.chip->height * 64));
  }
  // Stands at the index fit_parts uses for the count, so width_of and paint look it up like a
  // part's style.
  resolved->styles.push_back(first_chip ? resolved->styles[static_cast<std::size_t>(first_chip - parts_.data())] : base);
  resolved_ = resolved;
  ulvo_gui::TextSystem* system = &ulvo_gui::text_system(app);
  // The parts are copied into the measure only when the layout has none kept for them.
  auto make = [&]() -> ulvo_gui::layout::MeasureFn {
    // Owns a copy of the parts and a share of the styles, so it does not rely on this element
    // living on. The request is ignored: the size is that of all parts whole, and a narrower box
    // is dealt with in prepaint.
    return [system, resolved, parts = parts_](const ulvo_gui::layout::MeasureRequest&) {
      float width = 0;
      for (std::size_t i = 0; i < parts.size(); ++i)
        width += std::max(parts[i].column * resolved->rem,
                          resolved->width_of(*system, i, parts[i].text) + padding_of(parts[i], resolved->rem));
      if (!parts.empty()) width += resolved->gap * static_cast<float>(parts.size() - 1);
      // Rounded up, as a box a fraction too narrow would make fit_parts cut or drop something.
      return ulvo_gui::layout::Size{std::ceil(width), resolved->height};
    };
  };
  return window.request_measured_layout(style_, stamp, make);
}

void RowLine::prepaint(ulvo_gui::Bounds bounds, ulvo_gui::Window& window, ulvo_gui::App& app) {
  if (!resolved_) return;
  ulvo_gui::TextSystem& system = ulvo_gui::text_system(app);
  const Resolved& resolved = *resolved_;
  placed_ = fit_parts(parts_, bounds.size.width, resolved.gap, resolved.rem,
                      [&](std::size_t part, std::string_view text) { return resolved.width_of(system, part, text); });
  for (const Placed& placed : placed_) {
    // The count's index is parts_.size(), so it must be skipped before the lookup. Dropped parts
    // are not among the placed ones and record nothing.
    if (placed.part >= parts_.size() || !parts_[placed.part].id) continue;
    window.record_bounds(*parts_[placed.part].id,
                         {{bounds.left() + placed.x, bounds.top()}, {placed.width, bounds.size.height}});
  }
}

void RowLine::paint(ulvo_gui::Bounds bounds, ulvo_gui::Window& window, ulvo_gui::App& app) {
  if (!resolved_) return;
  ulvo_gui::TextSystem& system = ulvo_gui::text_system(app);
  const Resolved& resolved = *resolved_;
  const ulvo_gui::Hsla inherited = window.text_style().color;
  const float middle = bounds.top() + bounds.size.height / 2;
  // Clipped, because a name cut to a lone ellipsis can still be wider than its box.
  window.with_content_mask(bounds, [&] {
    for (const Placed& placed : placed_) {
      const Part* part = placed.part < parts_.size() ? &parts_[placed.part] : nullptr;
      const Part* chip_of = part;
      if (!part) {
        // A count is placed only when a chip was hidden, so the search finds one; the count
        // borrows that first chip's look.
        chip_of = &*std::find_if(parts_.begin(), parts_.end(), [](const Part& p) { return p.chip.has_value(); });
      }
      float text_x = bounds.left() + placed.x;
      ulvo_gui::Hsla color = part && part->color ? *part->color : inherited;
      if (chip_of->chip) {
        const Chip& chip = *chip_of->chip;
        const float height = std::round(chip.height * resolved.rem);
        window.paint_quad(ulvo_gui::Quad{{{bounds.left() + placed.x, std::round(middle - height / 2)}, {placed.width, height}},
                                         ulvo_gui::Corners<float>::all(chip.radius * resolved.rem), chip.fill, {}, {}});
        text_x += chip.padding * resolved.rem;
        color = chip.text;
      } else if (part && part->column > 0) {
        // Sets the text against the right edge: a text of 62 in a box of 80 starts 18 pixels in. A
        // chip never gets here and keeps its text at the left padding.
        text_x += placed.width - placed.text_width;
      }
      ulvo_gui::TextStyle style = resolved.styles[placed.part];
      style.color = color;
      if (part && part->struck) style.strikethrough = ulvo_gui::Strikethrough{};
      std::vector<ulvo_gui::TextRun> runs;
      // The escapes are looked for in the text as cut, so the runs match what is shaped. `style`
      // must have its final colour by now, since the marks' ground is derived from it.
      if (part && part->escaped) {
        runs = marked_escapes(placed.text, style);
      } else {
        runs.push_back({static_cast<std::uint32_t>(placed.text.size()), style});
      }
      auto line = system.shape_line(placed.text, runs, resolved.rem);
      const float line_height = std::round(resolved.line_height);
      ulvo_gui::paint_line(window, {std::round(text_x), std::round(middle - line_height / 2)}, line_height, std::move(line),
                           runs, placed.text);
    }
  });
}

}  // namespace ulvo_components::lists::row_line
