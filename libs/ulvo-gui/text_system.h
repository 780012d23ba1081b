#pragma once
// The text system: fonts registered from bytes, fonts resolved by family, weight and style, glyph
// advances, lines shaped with per-run styles, and text wrapped at a width into rows. Positions in
// text are UTF-8 byte offsets. Shaping is cached per (text, shaping style, width) and the cache
// keeps what the last frame used, so an unchanged frame shapes nothing. A row's glyphs are made
// only when it is painted or hit-tested.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/text_style.h"

namespace ulvo_gui {

namespace text_detail {
struct Glyphs;  // the platform's glyph runs of a shaped line
}

// Where a caret may stand: between grapheme clusters, and at both ends.
struct CaretStop {
  std::uint32_t byte = 0;
  float x = 0;
  bool operator==(const CaretStop&) const = default;
};

struct ShapedLine {
  // Bytes of the text this line covers: [start, end).
  std::uint32_t start = 0, end = 0;
  float width = 0;
  float ascent = 0, descent = 0;
  // A truncated line: it ends in "…" in place of the rest of its text.
  bool cut = false;
  // Ascending by byte; the first is at `start`, the last at `end`.
  std::vector<CaretStop> stops;
  std::shared_ptr<const text_detail::Glyphs> glyphs;

  // The byte offset of the caret stop nearest to x (the nearer edge of the cluster under x).
  std::uint32_t index_for_x(float x) const;
  // The x of the caret stop at `byte`, or of the first one after it; the width past the end.
  float x_for_index(std::uint32_t byte) const;
};

// One row of a wrapped text: the bytes it covers, [start, end), and its width.
struct WrappedRow {
  std::uint32_t start = 0, end = 0;
  float width = 0;
  bool operator==(const WrappedRow&) const = default;
};

struct WrappedText {
  // One row per line; rows lie `line_height` apart from y = 0.
  std::vector<WrappedRow> rows;
  float line_height = 0;
  float width = 0;  // of the widest row
  float height() const { return line_height * static_cast<float>(rows.size()); }

  // The caret stops and glyphs of row `row`, made when first asked for and kept with the rows:
  // of a long text's thousands of rows, only those painted or hit-tested are ever made.
  std::shared_ptr<const ShapedLine> line(std::size_t row) const;

  // Set by the text system: the lines made with the rows, or how to make one later.
  mutable std::vector<std::shared_ptr<const ShapedLine>> lines;
  std::function<ShapedLine(std::size_t row)> make_line;
};

class TextSystem {
 public:
  TextSystem();
  TextSystem(const TextSystem&) = delete;
  TextSystem& operator=(const TextSystem&) = delete;
  ~TextSystem();

  // Registers the fonts of a font file's bytes; answers their family names.
  ulvo_base::Result<std::vector<std::string>> register_font(std::span<const std::uint8_t> bytes);

  // Whether the family is known (registered or installed); an error names the family otherwise.
  ulvo_base::Status resolve(const Font& font);

  // The advance width of one character at the pixel size.
  ulvo_base::Result<float> advance(const Font& font, float pixel_size, char32_t character);

  // Shapes `text` as one line; `runs` cover it from the start (bytes past the runs take the last
  // run's style). An empty run list is a programming error.
  std::shared_ptr<const ShapedLine> shape_line(std::string_view text, std::span<const TextRun> runs,
                                               float rem_size);

  // `shape_line` of a text that must fit `width` on one line: when it does not, it is cut after
  // the last grapheme cluster that leaves room for "…", which ends the line (only "…" when not
  // even one cluster fits). Byte offsets of the answer are in the cut text. Cached like shaping.
  std::shared_ptr<const ShapedLine> truncate_line(std::string_view text, std::span<const TextRun> runs,
                                                  float rem_size, float width);

  // Where a cut of `text` shaped as one line at `x` ends at the latest: the byte offset of the
  // first caret stop past `x`, or the text's length when none is. A long text is looked at only
  // up to there, without glyphs.
  std::uint32_t reach(std::string_view text, std::span<const TextRun> runs, float rem_size, float x);

  // Wraps at word boundaries to `width` (a word longer than the width is broken where it must);
  // without a width the text is one row per hard line break. `min_content` wraps at every word
  // boundary (the narrowest the text can be without breaking words).
  std::shared_ptr<const WrappedText> wrap(std::string_view text, std::span<const TextRun> runs, float rem_size,
                                          std::optional<float> width, bool min_content = false);

  // Marks `text` as a string that does not change while it lives (a text element's own, a toast's
  // message): while it lives and is looked up, it is found by where its bytes are, neither hashed
  // nor compared again. Only long texts are worth it; a shorter one is left alone.
  void share(const std::shared_ptr<const std::string>& text);

  // The digest the caches know `text` by; a shared text's is known without hashing it.
  std::uint64_t digest(std::string_view text);

  // Ends a frame: cached results that the frame now ending did not use are dropped.
  void finish_frame();

  // How many lines were shaped (cache misses), for tests and benchmarks.
  std::uint64_t shaped_count() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace ulvo_gui
