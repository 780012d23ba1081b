#include "libs/ulvo-gui/text_system.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <unordered_map>

#include <fmt/format.h>

#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-gui/element_id.h"
#include "libs/ulvo-gui/line_width.h"
#include "libs/ulvo-gui/text_boundaries.h"
#include "libs/ulvo-gui/text_glyphs.h"

namespace ulvo_gui {

using ulvo_base::Error;
using ulvo_base::ErrorKind;

std::uint32_t ShapedLine::index_for_x(float x) const {
  if (stops.empty()) return start;
  auto after = std::lower_bound(stops.begin(), stops.end(), x,
                                [](const CaretStop& stop, float value) { return stop.x < value; });
  if (after == stops.begin()) return after->byte;
  if (after == stops.end()) return stops.back().byte;
  auto before = std::prev(after);
  return (x - before->x) <= (after->x - x) ? before->byte : after->byte;
}

float ShapedLine::x_for_index(std::uint32_t byte) const {
  auto at = std::lower_bound(stops.begin(), stops.end(), byte,
                             [](const CaretStop& stop, std::uint32_t value) { return stop.byte < value; });
  return at == stops.end() ? width : at->x;
}

std::shared_ptr<const ShapedLine> WrappedText::line(std::size_t row) const {
  if (lines.size() < rows.size()) lines.resize(rows.size());
  std::shared_ptr<const ShapedLine>& made = lines[row];
  if (!made) made = std::make_shared<const ShapedLine>(make_line(row));
  return made;
}

namespace {

// A system family with Chinese glyphs, found once at run time: the bundled fonts have none, and
// Qt's own fallback from an application font does not always reach one, which leaves boxes.
const QString& cjk_fallback() {
  static const QString family = [] {
    for (const QString& candidate : QFontDatabase::families(QFontDatabase::SimplifiedChinese))
      if (!QFontDatabase::isPrivateFamily(candidate)) return candidate;
    return QString();
  }();
  return family;
}


// UTF-8 decoded by hand so that every UTF-16 unit maps back to the exact byte it came from; a
// byte that is not valid UTF-8 becomes one replacement character. An ASCII text, which most long
// texts are (paths, checksums, minified code), keeps no maps: each unit is its byte.
struct Utf16Text {
  QString text;
  std::uint32_t bytes = 0;             // of the UTF-8 form
  std::vector<std::uint32_t> byte_at;  // per UTF-16 unit, and one past the end; empty for ASCII
  std::vector<int> unit_at;            // per byte (continuation bytes map to their character)

  std::uint32_t byte_of(int unit) const {
    return byte_at.empty() ? static_cast<std::uint32_t>(unit) : byte_at[static_cast<std::size_t>(unit)];
  }
  int unit_of(std::uint32_t byte) const { return unit_at.empty() ? static_cast<int>(byte) : unit_at[byte]; }
};

Utf16Text to_utf16(std::string_view utf8) {
  Utf16Text out;
  out.bytes = static_cast<std::uint32_t>(utf8.size());
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    out.text = QString::fromLatin1(utf8.data(), static_cast<qsizetype>(utf8.size()));
    return out;
  }
  // Written in place and cut to size at the end: no text has more UTF-16 units than UTF-8 bytes.
  out.text.resize(static_cast<qsizetype>(utf8.size()));
  out.byte_at.resize(utf8.size() + 1);
  out.unit_at.resize(utf8.size() + 1);
  char16_t* units = reinterpret_cast<char16_t*>(out.text.data());
  std::size_t unit = 0;
  std::size_t i = 0;
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(utf8[at]); };
  while (i < utf8.size()) {
    unsigned char lead = byte(i);
    if (lead < 0x80) {
      out.unit_at[i] = static_cast<int>(unit);
      out.byte_at[unit] = static_cast<std::uint32_t>(i);
      units[unit++] = lead;
      ++i;
      continue;
    }
    std::size_t length = (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    char32_t code = 0xFFFD;
    if (length > 1 && i + length <= utf8.size()) {
      code = lead & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
          length = 0;
          break;
        }
        code = (code << 6) | (byte(i + k) & 0x3F);
      }
      if (length == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    }
    if (length == 0 || i + length > utf8.size() || code == 0xFFFD) length = std::max<std::size_t>(1, length == 0 ? 1 : length);
    if (i + length > utf8.size()) length = 1;
    for (std::size_t k = 0; k < length; ++k) out.unit_at[i + k] = static_cast<int>(unit);
    if (code >= 0x10000) {
      out.byte_at[unit] = out.byte_at[unit + 1] = static_cast<std::uint32_t>(i);
      units[unit++] = QChar::highSurrogate(code);
      units[unit++] = QChar::lowSurrogate(code);
    } else {
      out.byte_at[unit] = static_cast<std::uint32_t>(i);
      units[unit++] = static_cast<char16_t>(code);
    }
    i += length;
  }
  out.text.truncate(static_cast<qsizetype>(unit));
  out.byte_at.resize(unit + 1);
  out.byte_at[unit] = static_cast<std::uint32_t>(utf8.size());
  out.unit_at[utf8.size()] = static_cast<int>(unit);
  return out;
}

// Characters that a font shapes as one glyph each, left to right, on its own: printable ASCII
// but the tab (a tab is its own piece), Latin-1 and Latin Extended letters and signs, kana and the
// common CJK ideographs. Anything else (combining marks, right-to-left scripts, surrogates for
// emoji, joiners) leaves its piece to `cursorToX`.
bool shapes_one_glyph_per_unit(char16_t unit) {
  return (unit >= 0x20 && unit < 0x7F) || (unit >= 0xA0 && unit < 0x250) || (unit >= 0x3040 && unit < 0x3100) ||
         (unit >= 0x4E00 && unit < 0xA000);
}

bool one_glyph_per_unit(const Utf16Text& text, int start, int end) {
  for (int unit = start; unit < end; ++unit)
    if (!shapes_one_glyph_per_unit(text.text[unit].unicode())) return false;
  return true;
}

// Whether the glyph runs of `units` units are one run of one glyph per unit, left to right.
bool one_glyph_each(const QList<QGlyphRun>& glyphs, int units) {
  return glyphs.size() == 1 && !glyphs.front().isRightToLeft() && glyphs.front().glyphIndexes().size() == units;
}

// The first of the stops, in byte order, at or after `byte`.
std::vector<CaretStop>::const_iterator stop_at(const std::vector<CaretStop>& stops, std::uint32_t byte) {
  return std::lower_bound(stops.begin(), stops.end(), byte,
                          [](const CaretStop& stop, std::uint32_t value) { return stop.byte < value; });
}

// Where a row's units from..last split into pieces that Qt's layout shapes apart: the bounds of
// the text runs (each its own font) and both sides of every tab. Ascending, from `from` to `last`.
std::vector<int> piece_bounds(const Utf16Text& text, std::span<const TextRun> runs, int from, int last) {
  std::vector<int> bounds{from, last};
  std::uint32_t byte = 0;
  for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
    byte = std::min(byte + runs[i].length, text.bytes);
    bounds.push_back(text.unit_of(byte));
  }
  for (int unit = from; unit < last; ++unit) {
    if (text.text[unit] != QChar('\t')) continue;
    bounds.push_back(unit);
    bounds.push_back(unit + 1);
  }
  std::erase_if(bounds, [&](int unit) { return unit < from || unit > last; });
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  return bounds;
}

// Texts of at least this many UTF-16 units are shaped by `LongText` below: Qt's layout of one line
// costs more than its length (caret positions and glyph runs are found from the line's start), and
// even its linear parts take close to a microsecond a character.
constexpr int kLongText = 4096;

// Scripts whose letters change shape or order with their neighbours, and units that join or
// mark others: such stretches of a long text are shaped by Qt's layout in short pieces.
bool needs_shaping_beyond_latin(char16_t unit);

// Asked twice for every unit of a long text: the common case is decided inline.
inline bool needs_shaping(char16_t unit) {
  if (unit < 0x300) return unit < 0x20 || unit == 0x7F;
  return needs_shaping_beyond_latin(unit);
}

bool needs_shaping_beyond_latin(char16_t unit) {
  if (QChar::isSurrogate(unit)) return true;
  if ((unit >= 0x0590 && unit < 0x1100) || (unit >= 0x1100 && unit < 0x1200) || (unit >= 0x1700 && unit < 0x1950) ||
      (unit >= 0xA960 && unit < 0xA980) || (unit >= 0xD7B0 && unit < 0xD800) || (unit >= 0xFB1D && unit < 0xFE00) ||
      (unit >= 0xFE70 && unit < 0xFF00))
    return true;
  switch (QChar::category(unit)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Other_Control:
      return true;
    default:
      break;
  }
  QChar::Direction direction = QChar::direction(unit);
  return direction == QChar::DirR || direction == QChar::DirAL;
}

// The UTF-16 length of valid UTF-8 (each lead byte a unit, a four-byte one two).
std::size_t utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  for (char c : utf8) {
    auto byte = static_cast<unsigned char>(c);
    units += (byte & 0xC0) != 0x80 ? 1 : 0;
    units += byte >= 0xF0 ? 1 : 0;
  }
  return units;
}

// Whether a text takes the path of long texts.
bool is_long(std::string_view utf8) {
  if (utf8.size() < static_cast<std::size_t>(kLongText)) return false;
  // No character takes more than three bytes a unit: a text this long is long whatever it holds.
  if (utf8.size() >= 3 * static_cast<std::size_t>(kLongText)) return true;
  return utf16_length(utf8) >= static_cast<std::size_t>(kLongText);
}

// Texts are looked up every frame, some of them megabytes long: hashed a word at a time.
std::uint64_t text_digest(std::string_view text) { return std::hash<std::string_view>{}(text); }

int pixel_size_of(float size) { return std::max(1, static_cast<int>(std::lround(size))); }

std::uint64_t digest_runs(std::uint64_t seed, std::span<const TextRun> runs, float rem_size) {
  using element_id_detail::fnv;
  using element_id_detail::mix;
  std::uint64_t hash = seed;
  for (const TextRun& run : runs) {
    hash = mix(hash, run.length);
    hash = mix(hash, fnv(run.style.font.family));
    hash = mix(hash, run.style.font.face_bits());
    hash = mix(hash, static_cast<std::uint64_t>(pixel_size_of(run.style.pixel_size(rem_size))));
  }
  return hash;
}

bool same_shaping(std::span<const TextRun> a, std::span<const TextRun> b, float rem_a, float rem_b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].length != b[i].length || !(a[i].style.font == b[i].style.font) ||
        pixel_size_of(a[i].style.pixel_size(rem_a)) != pixel_size_of(b[i].style.pixel_size(rem_b)))
      return false;
  }
  return true;
}

}  // namespace

struct TextSystem::Impl {
  struct Key {
    std::shared_ptr<const std::string> text;  // a shared text itself, else a copy
    std::vector<TextRun> runs;
    float rem_size = 0;
    std::optional<float> width;
    bool min_content = false;
  };
  template <class V>
  struct Entry {
    Key key;
    std::shared_ptr<const V> value;
  };
  // Two generations: what this frame used and what the last frame used.
  template <class V>
  struct Cache {
    std::unordered_map<std::uint64_t, Entry<V>> current, previous;

    std::shared_ptr<const V> find(std::uint64_t digest, std::string_view text, std::span<const TextRun> runs,
                                  float rem, std::optional<float> width, bool min_content) {
      auto matches = [&](const Key& key) {
        // A shared text is found again as the same bytes, without comparing them.
        bool same_text = (key.text->data() == text.data() && key.text->size() == text.size()) || *key.text == text;
        return same_text && key.width == width && key.min_content == min_content &&
               same_shaping(key.runs, runs, key.rem_size, rem);
      };
      if (auto hit = current.find(digest); hit != current.end())
        return matches(hit->second.key) ? hit->second.value : nullptr;
      if (auto hit = previous.find(digest); hit != previous.end() && matches(hit->second.key)) {
        auto value = hit->second.value;
        // The entry's node moves over whole: no allocation for text seen again.
        current.insert(previous.extract(hit));
        return value;
      }
      return nullptr;
    }
    void store(std::uint64_t digest, std::shared_ptr<const std::string> text, std::span<const TextRun> runs, float rem,
               std::optional<float> width, bool min_content, std::shared_ptr<const V> value) {
      current.insert_or_assign(digest, Entry<V>{Key{std::move(text), {runs.begin(), runs.end()}, rem, width, min_content},
                                                std::move(value)});
    }
    // What the frame now ending did not use goes, unless something still holds it: rows hold
    // their long text's placing, a text's measure the rows it measured.
    void finish_frame() {
      for (auto at = previous.begin(); at != previous.end();) {
        auto held = at++;
        if (held->second.value.use_count() > 1) current.insert(previous.extract(held));
      }
      previous = std::move(current);
      current.clear();
    }
  };

  // Texts that stay the same string object from frame to frame, by where their bytes are: their
  // digests, and the texts themselves for the cache keys. Two generations, like the caches.
  struct Shared {
    std::weak_ptr<const std::string> text;
    std::uint64_t digest = 0;
  };
  std::unordered_map<const char*, Shared> shared_current, shared_previous;

  // The shared text whose bytes `text` is, if it is one that still lives.
  const Shared* shared_as(std::string_view text) {
    if (text.size() < static_cast<std::size_t>(kLongText)) return nullptr;
    auto found = shared_current.find(text.data());
    if (found == shared_current.end()) {
      auto earlier = shared_previous.find(text.data());
      if (earlier == shared_previous.end()) return nullptr;
      found = shared_current.insert(shared_previous.extract(earlier)).position;
    }
    auto owner = found->second.text.lock();
    return owner && owner->size() == text.size() ? &found->second : nullptr;
  }

  std::uint64_t digest_of(std::string_view text) {
    if (const Shared* shared = shared_as(text)) return shared->digest;
    return text_digest(text);
  }

  // What a cache key keeps of `text`: the shared text itself, else a copy.
  std::shared_ptr<const std::string> keep(std::string_view text) {
    if (const Shared* shared = shared_as(text))
      if (auto owner = shared->text.lock()) return owner;
    return std::make_shared<const std::string>(text);
  }

  // Whether the font database has `family`, asked once per family: the question goes to
  // fontconfig, and a frame that shapes new rows would otherwise ask it for every line it shapes.
  bool has_family(const std::string& family) {
    auto [known, inserted] = known_families.try_emplace(family, false);
    if (inserted) known->second = QFontDatabase::hasFamily(QString::fromStdString(family));
    return known->second;
  }

  QFont make_qfont(const Font& font, int pixels) {
    const QString family = QString::fromStdString(font.family);
    QFont f(family);
    // Only behind a family that is there: a missing one would make the fallback every text's font.
    if (!cjk_fallback().isEmpty() && has_family(font.family)) f.setFamilies({family, cjk_fallback()});
    f.setPixelSize(pixels);
    f.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, weight_light, weight_bold)));
    f.setItalic(font.italic);
    // Shaped positions must not depend on the screen: no hinting.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    // Qt shapes a simple script without the font's substitutions then; a script that needs
    // shaping to be read is still shaped.
    if (!font.ligatures) f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
  }

  // The Qt font of a font at a pixel size, made once: a font made afresh for every line shaped
  // looks its face up in Qt's font database again, where a kept one has the face it resolved to.
  // A window uses a handful of fonts, so they are looked through in turn.
  struct QtFont {
    Font font;
    int pixels = 0;
    QFont qt;
  };
  std::vector<QtFont> qt_fonts;

  const QFont& qfont(const Font& font, float pixel_size) {
    const int pixels = pixel_size_of(pixel_size);
    for (const QtFont& known : qt_fonts)
      if (known.pixels == pixels && known.font == font) return known.qt;
    qt_fonts.push_back({font, pixels, make_qfont(font, pixels)});
    return qt_fonts.back().qt;
  }

  void layout_runs(QTextLayout& layout, const Utf16Text& text, std::span<const TextRun> runs, float rem) {
    layout.setFont(qfont(runs.front().style.font, runs.front().style.pixel_size(rem)));
    // One run is all in the layout's font: formats would only say so again.
    if (runs.size() == 1) return;
    QList<QTextLayout::FormatRange> formats;
    std::uint32_t byte = 0;
    std::size_t bytes = text.bytes;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      std::uint32_t end = i + 1 == runs.size() ? static_cast<std::uint32_t>(bytes)
                                               : std::min<std::uint32_t>(byte + runs[i].length, bytes);
      QTextLayout::FormatRange range;
      range.start = text.unit_of(byte);
      range.length = text.unit_of(end) - range.start;
      range.format.setFont(qfont(runs[i].style.font, runs[i].style.pixel_size(rem)));
      formats.push_back(range);
      byte = end;
    }
    layout.setFormats(formats);
  }

  // The glyph runs of one text run's units [from, to) in a row.
  struct RunGlyphs {
    int from = 0, to = 0;
    QList<QGlyphRun> glyphs;
  };

  // The caret stops of units from..last of a row. `cursorToX` walks the row's glyphs from its
  // start, so asking it for every stop is quadratic in the row's length (over a millisecond for a
  // line of 1,000 chars). A piece of the row between text run bounds and tabs that is shaped one
  // glyph per unit, left to right, in one font, has its glyphs where those carets stand: its stops
  // are read from the glyph positions in one pass. Every other piece asks `cursorToX`. A piece
  // that is a whole text run of the row takes the glyphs found for it in `by_run`.
  std::vector<CaretStop> caret_stops(const QTextLayout& layout, const QTextLine& line, const Utf16Text& text,
                                     std::span<const TextRun> runs, int from, int last,
                                     std::span<const RunGlyphs> by_run) {
    std::vector<CaretStop> stops;
    stops.reserve(static_cast<std::size_t>(last - from + 1));
    auto ask = [&](int unit) { stops.push_back({text.byte_of(unit), static_cast<float>(line.cursorToX(unit))}); };
    auto is_stop = [&](int unit) { return unit == from || layout.isValidCursorPosition(unit); };
    std::vector<int> bounds = piece_bounds(text, runs, from, last);
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
      int start = bounds[k], end = bounds[k + 1];
      QList<QGlyphRun> glyphs;
      if (one_glyph_per_unit(text, start, end)) {
        auto whole = std::find_if(by_run.begin(), by_run.end(),
                                  [&](const RunGlyphs& run) { return run.from == start && run.to == end; });
        glyphs = whole != by_run.end() ? whole->glyphs : line.glyphRuns(start, end - start);
      }
      if (!one_glyph_each(glyphs, end - start)) {
        for (int unit = start; unit < end; ++unit)
          if (is_stop(unit)) ask(unit);
        continue;
      }
      const QList<QPointF> positions = glyphs.front().positions();
      for (int unit = start; unit < end; ++unit)
        if (is_stop(unit)) stops.push_back({text.byte_of(unit), static_cast<float>(positions[unit - start].x())});
    }
    ask(last);
    return stops;
  }

  // One row of a laid-out text: caret stops and glyph runs per text run, relative to the row.
  ShapedLine row(const QTextLayout& layout, const QTextLine& line, const Utf16Text& text,
                 std::span<const TextRun> runs) {
    ShapedLine out;
    int from = line.textStart();
    int to = from + line.textLength();
    out.start = text.byte_of(from);
    out.end = text.byte_of(to);
    out.width = static_cast<float>(line.naturalTextWidth());
    out.ascent = static_cast<float>(line.ascent());
    out.descent = static_cast<float>(line.descent());
    std::vector<RunGlyphs> by_run(runs.size());
    std::uint32_t byte = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      std::uint32_t end = i + 1 == runs.size() ? text.bytes : std::min<std::uint32_t>(byte + runs[i].length, text.bytes);
      RunGlyphs& run = by_run[i];
      run.from = std::max(from, text.unit_of(byte));
      run.to = std::min(to, text.unit_of(end));
      if (run.to > run.from) run.glyphs = line.glyphRuns(run.from, run.to - run.from);
      byte = end;
    }
    // A row that ends in a line break or a wrapped space does not take its caret past them.
    int last = to;
    while (last > from && (text.text[last - 1] == QChar('\n') || text.text[last - 1] == QChar('\r'))) --last;
    // In byte order as they are found: pieces and their units are walked in text order.
    out.stops = caret_stops(layout, line, text, runs, from, last, by_run);
    auto glyphs = std::make_shared<text_detail::Glyphs>();
    for (std::size_t i = 0; i < by_run.size(); ++i) {
      RunGlyphs& run = by_run[i];
      std::optional<std::uint32_t> stop_per_glyph;
      if (one_glyph_per_unit(text, run.from, run.to) && one_glyph_each(run.glyphs, run.to - run.from)) {
        const std::uint32_t first = text.byte_of(run.from);
        if (stop_at(out.stops, text.byte_of(run.to)) - stop_at(out.stops, first) == run.to - run.from)
          stop_per_glyph = first;
      }
      for (QGlyphRun& painted : run.glyphs)
        glyphs->runs.push_back(
            {.text_run = static_cast<std::uint32_t>(i), .glyphs = std::move(painted), .stop_per_glyph_from = stop_per_glyph});
    }
    out.glyphs = std::move(glyphs);
    return out;
  }

  // `line` cut before byte `cut` and ended with `ellipsis` (shaped alone in the style of the run
  // the cut falls in, `run`), from the line's own glyphs: the head of each glyph run before the
  // cut, the ellipsis after the last glyph kept. None when the line's glyphs do not pair up with
  // its caret stops; it is then shaped again cut.
  static std::shared_ptr<const ShapedLine> cut_line(const ShapedLine& line, std::uint32_t cut, const ShapedLine& ellipsis,
                                                    std::uint32_t run) {
    if (!line.glyphs || !ellipsis.glyphs) return nullptr;
    auto out = std::make_shared<ShapedLine>();
    out->start = line.start;
    out->end = cut + (ellipsis.end - ellipsis.start);
    out->cut = true;
    out->ascent = std::max(line.ascent, ellipsis.ascent);
    out->descent = std::max(line.descent, ellipsis.descent);
    auto glyphs = std::make_shared<text_detail::Glyphs>();
    const auto head_stops_end = stop_at(line.stops, cut);
    // Where the last glyph kept ends: its own advance, not the next glyph's place, which holds
    // the kerning with a character that is cut away.
    float head_end = 0;
    std::size_t glyphs_kept = 0;
    for (const text_detail::Glyphs::Run& whole : line.glyphs->runs) {
      if (!whole.stop_per_glyph_from) return nullptr;
      const std::uint32_t from = *whole.stop_per_glyph_from;
      if (from >= cut) continue;
      const QList<quint32> indexes = whole.glyphs.glyphIndexes();
      const auto kept = std::min<qsizetype>(head_stops_end - stop_at(line.stops, from), indexes.size());
      if (kept == 0) continue;
      glyphs_kept += static_cast<std::size_t>(kept);
      QList<QPointF> positions = whole.glyphs.positions();
      positions.resize(kept);
      const QList<QPointF> advance = whole.glyphs.rawFont().advancesForGlyphIndexes(
          QList<quint32>{indexes[kept - 1]}, QRawFont::UseDesignMetrics);
      head_end = static_cast<float>(positions.back().x() + (advance.isEmpty() ? 0 : advance.front().x()));
      for (QPointF& position : positions) position.ry() += out->ascent - line.ascent;
      text_detail::Glyphs::Run head = whole;
      head.glyphs.setGlyphIndexes(indexes.first(kept));
      head.glyphs.setPositions(positions);
      glyphs->runs.push_back(std::move(head));
    }
    // Every character before the cut has its glyph among those kept; a line whose glyphs cover
    // only its first row (one with a line break) has not.
    if (glyphs_kept != static_cast<std::size_t>(head_stops_end - line.stops.begin())) return nullptr;
    out->stops.assign(line.stops.begin(), head_stops_end);
    out->stops.push_back({cut, head_end});
    out->stops.push_back({out->end, head_end + ellipsis.width});
    out->width = head_end + ellipsis.width;
    const QPointF moved(head_end, out->ascent - ellipsis.ascent);
    for (const text_detail::Glyphs::Run& shaped : ellipsis.glyphs->runs) {
      text_detail::Glyphs::Run placed{run, shaped.glyphs};
      QList<QPointF> positions = placed.glyphs.positions();
      for (QPointF& position : positions) position += moved;
      placed.glyphs.setPositions(positions);
      glyphs->runs.push_back(std::move(placed));
    }
    out->glyphs = std::move(glyphs);
    return out;
  }

  std::shared_ptr<const WrappedText> lay_out(std::string_view utf8, std::span<const TextRun> runs, float rem,
                                             std::optional<float> width, bool min_content) {
    ++shaped;
    Utf16Text text;
    // A UTF-16 text is never longer than its UTF-8 form.
    if (utf8.size() >= kLongText) {
      if (auto placed = long_text(utf8, runs, rem, text)) return lay_out_long(std::move(placed), runs, rem, width, min_content);
    } else {
      text = to_utf16(utf8);
    }
    // Hard breaks as line separators, so that one layout holds every line.
    QString shaped_text = text.text;
    shaped_text.replace(QChar('\n'), QChar::LineSeparator);
    QTextLayout layout(shaped_text);
    layout_runs(layout, text, runs, rem);
    QTextOption option;
    option.setWrapMode(!width && !min_content ? QTextOption::ManualWrap
                       : min_content          ? QTextOption::WordWrap
                                              : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    auto out = std::make_shared<WrappedText>();
    out->line_height = runs.front().style.line_height_px(rem);
    layout.beginLayout();
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(min_content ? 0 : width ? std::max(0.0f, *width) : 1e9);
      line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    // The lines are made with the rows, in one block that each row's line points into.
    auto lines = std::make_shared<std::vector<ShapedLine>>();
    lines->reserve(static_cast<std::size_t>(std::max(1, layout.lineCount())));
    for (int i = 0; i < layout.lineCount(); ++i) lines->push_back(row(layout, layout.lineAt(i), text, runs));
    if (lines->empty()) lines->push_back(ShapedLine{});
    out->rows.reserve(lines->size());
    out->lines.reserve(lines->size());
    for (const ShapedLine& line : *lines) {
      out->rows.push_back({line.start, line.end, line.width});
      out->width = std::max(out->width, line.width);
      out->lines.emplace_back(lines, &line);
    }
    return out;
  }

  std::shared_ptr<const ShapedLine> one_line(std::string_view text, std::span<const TextRun> runs, float rem);

  // A character shaped alone in a font: where the plain stretches of a long text take their
  // glyphs from, one after the other (no kerning or ligatures across them).
  struct CachedGlyph {
    std::uint32_t glyph = 0;
    float advance = 0;
    std::uint16_t font = 0;  // index into the table's fonts
    bool known = false;
    bool alone = false;  // shaped alone as at most one glyph, left to right
    bool draws = false;  // has a glyph (a space may have none)
  };
  struct GlyphTable {
    QFont font;
    std::vector<QRawFont> fonts;  // the font and the fallbacks its characters were found in
    std::vector<std::pair<float, float>> metrics;  // ascent and descent per font
    std::array<std::unique_ptr<std::array<CachedGlyph, 256>>, 256> pages;
    // The advance of each Latin-1 character that is a plain unit on its own (one glyph, or none,
    // and no shaping with its neighbours); kNotPlain or kUnknown otherwise. Read for nearly every
    // unit of a long text, so it is one load.
    static constexpr float kNotPlain = -1, kUnknown = -2;
    std::array<float, 256> latin_advance = [] {
      std::array<float, 256> unknown;
      unknown.fill(kUnknown);
      return unknown;
    }();
  };

  static QTextLine lay_out_alone(QTextLayout& layout) {
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e9);
    layout.endLayout();
    return line;
  }

  static std::uint16_t font_index(GlyphTable& table, const QRawFont& raw, const QTextLine& line) {
    auto found = std::find(table.fonts.begin(), table.fonts.end(), raw);
    if (found != table.fonts.end()) return static_cast<std::uint16_t>(found - table.fonts.begin());
    table.fonts.push_back(raw);
    // The font's own line metrics as Qt's layout gives them; a fallback's from the font.
    if (table.metrics.empty()) table.metrics.emplace_back(line.ascent(), line.descent());
    else table.metrics.emplace_back(raw.ascent(), raw.descent());
    return static_cast<std::uint16_t>(table.fonts.size() - 1);
  }

  std::shared_ptr<GlyphTable> glyph_table(const TextStyle& style, float rem) {
    using element_id_detail::fnv;
    using element_id_detail::mix;
    int pixels = pixel_size_of(style.pixel_size(rem));
    std::uint64_t key = mix(mix(fnv(style.font.family), style.font.face_bits()), static_cast<std::uint64_t>(pixels));
    auto& slot = glyph_tables[key];
    if (!slot) {
      slot = std::make_shared<GlyphTable>();
      slot->font = qfont(style.font, style.pixel_size(rem));
      // The primary font first, with the line metrics a short text of it gets.
      QTextLayout probe(QStringLiteral("x"), slot->font);
      QTextLine line = lay_out_alone(probe);
      for (const QGlyphRun& run : line.glyphRuns()) font_index(*slot, run.rawFont(), line);
    }
    return slot;
  }

  // The advance of a Latin-1 unit from its table's Latin-1 advances, found there the first time.
  static float latin_advance(GlyphTable& table, char16_t unit) {
    float& advance = table.latin_advance[unit];
    if (advance == GlyphTable::kUnknown) [[unlikely]] {
      const CachedGlyph& cell = glyph_of(table, unit);
      advance = !needs_shaping(unit) && cell.alone ? cell.advance : GlyphTable::kNotPlain;
    }
    return advance;
  }

  // Looked up for every unit of a long text, so a known glyph is found inline.
  static const CachedGlyph& glyph_of(GlyphTable& table, char16_t unit) {
    const auto& page = table.pages[unit >> 8];
    if (page && (*page)[unit & 0xFF].known) [[likely]]
      return (*page)[unit & 0xFF];
    return find_glyph(table, unit);
  }

  static const CachedGlyph& find_glyph(GlyphTable& table, char16_t unit) {
    auto& page = table.pages[unit >> 8];
    if (!page) page = std::make_unique<std::array<CachedGlyph, 256>>();
    CachedGlyph& cached = (*page)[unit & 0xFF];
    cached.known = true;
    QTextLayout layout(QString(QChar(unit)), table.font);
    QTextLine line = lay_out_alone(layout);
    QList<QGlyphRun> runs = line.glyphRuns();
    cached.advance = static_cast<float>(line.cursorToX(1));
    if (runs.empty()) {
      cached.alone = true;
    } else if (runs.size() == 1 && runs.front().glyphIndexes().size() == 1 && !runs.front().isRightToLeft()) {
      cached.alone = cached.draws = true;
      cached.glyph = runs.front().glyphIndexes().front();
      cached.font = font_index(table, runs.front().rawFont(), line);
    }
    return cached;
  }

  struct LongText;
  // The placing of a text of kLongText units or more, found or made; nothing for a shorter one,
  // whose UTF-16 form is then left in `text`.
  std::shared_ptr<const LongText> long_text(std::string_view utf8, std::span<const TextRun> runs, float rem,
                                            Utf16Text& text);
  std::shared_ptr<const LongText> place_long(std::string_view utf8, Utf16Text text, std::span<const TextRun> runs,
                                             float rem);
  std::shared_ptr<const WrappedText> lay_out_long(std::shared_ptr<const LongText> placed, std::span<const TextRun> runs,
                                                  float rem, std::optional<float> width, bool min_content);

  std::unordered_map<std::uint64_t, std::shared_ptr<GlyphTable>> glyph_tables;

  Cache<LongText> long_texts;
  Cache<WrappedText> wrapped;
  Cache<ShapedLine> lines;
  std::uint64_t shaped = 0;
  std::unordered_map<std::string, bool> known_families;
};

TextSystem::TextSystem() : impl_(std::make_unique<Impl>()) {}
TextSystem::~TextSystem() = default;

ulvo_base::Result<std::vector<std::string>> TextSystem::register_font(std::span<const std::uint8_t> bytes) {
  QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  int id = QFontDatabase::addApplicationFontFromData(data);
  if (id < 0) return Error(ErrorKind::InvalidInput, fmt::format("cannot register a font from {} bytes", bytes.size()));
  std::vector<std::string> families;
  for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
    families.push_back(family.toStdString());
    impl_->known_families[families.back()] = true;
  }
  // A font made before may have been made without the fallback that a known family gets.
  impl_->qt_fonts.clear();
  return families;
}

ulvo_base::Status TextSystem::resolve(const Font& font) {
  if (!impl_->has_family(font.family)) return Error(ErrorKind::NotFound, fmt::format("no font family \"{}\"", font.family));
  return {};
}

ulvo_base::Result<float> TextSystem::advance(const Font& font, float pixel_size, char32_t character) {
  if (auto status = resolve(font); !status) return status.error();
  QRawFont raw = QRawFont::fromFont(impl_->qfont(font, pixel_size));
  if (!raw.isValid()) return Error(ErrorKind::NotFound, fmt::format("no font for \"{}\"", font.family));
  char32_t code = character;
  QString text = QString::fromUcs4(&code, 1);
  QList<quint32> glyphs = raw.glyphIndexesForString(text);
  if (glyphs.isEmpty() || glyphs.front() == 0)
    return Error(ErrorKind::NotFound, fmt::format("\"{}\" has no glyph for U+{:04X}", font.family,
                                                  static_cast<std::uint32_t>(character)));
  QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
  return static_cast<float>(advances.front().x());
}

std::shared_ptr<const ShapedLine> TextSystem::Impl::one_line(std::string_view text, std::span<const TextRun> runs,
                                                             float rem) {
  // One row without wrapping; hard breaks are shaped as spaces would be.
  auto wrapped = lay_out(text, runs, rem, std::nullopt, false);
  if (wrapped->rows.size() == 1) return wrapped->line(0);
  auto line = std::make_shared<ShapedLine>(*wrapped->line(0));
  line->end = wrapped->rows.back().end;
  float shift = line->width;
  for (std::size_t i = 1; i < wrapped->rows.size(); ++i) {
    for (CaretStop stop : wrapped->line(i)->stops) line->stops.push_back({stop.byte, stop.x + shift});
    shift += wrapped->rows[i].width;
  }
  line->width = shift;
  return line;
}

// A long text is placed in pieces along each hard line: plain stretches glyph by glyph from the
// glyph tables, every other stretch shaped by Qt's layout in short pieces of whole grapheme
// clusters. This placing does not depend on the width, so it is found once for every width
// the text is wrapped to; rows then only choose their ends among its stops.
struct TextSystem::Impl::LongText {
  Utf16Text text;
  std::vector<std::shared_ptr<GlyphTable>> tables;  // per text run
  // Where a caret may stand: one for each character of a plain stretch, so it is kept small. A
  // stop inside a piece that Qt's layout shaped keeps its unit complemented (negative).
  struct Stop {
    int mark;
    float x;  // from the hard line's start
    int unit() const { return mark < 0 ? ~mark : mark; }
    bool in_shaped_piece() const { return mark < 0; }
  };
  struct Piece {
    int from, to;
    std::uint32_t run;
    float x;
    std::size_t first_stop;  // a plain stretch has one stop per unit from here
    std::shared_ptr<const ShapedLine> shaped;  // none for a plain stretch
  };
  struct HardLine {
    std::size_t first_stop, last_stop;  // the last stands at the line's end
    std::uint32_t run;                  // whose font's line metrics an empty row keeps
  };
  // Of every hard line, one line after the other; pieces in the order of their units.
  std::vector<Stop> stops;
  std::vector<Piece> pieces;
  std::vector<HardLine> lines;

  bool is_space(int unit) const { return text.text[unit] == QChar(' '); }

  const Piece& piece_of(std::size_t stop) const {
    auto after = std::partition_point(pieces.begin(), pieces.end(), [&](const Piece& piece) { return piece.first_stop <= stop; });
    return *std::prev(after);
  }
  // Where a row that starts at the stop begins: a shaped piece's left edge for its stops.
  float left(std::size_t stop) const { return stops[stop].in_shaped_piece() ? piece_of(stop).x : stops[stop].x; }
  // Whether a row may break at the stop: a shaped piece never splits.
  bool breakable(std::size_t stop) const {
    return !stops[stop].in_shaped_piece() || piece_of(stop).first_stop == stop;
  }

  // A row from stop a to stop b of one hard line: its bytes and its width without the spaces
  // that hang past its end.
  WrappedRow row(const HardLine& line, std::size_t a, std::size_t b) const {
    int u0 = stops[a].unit(), u1 = stops[b].unit();
    bool ends_in_break = b == line.last_stop && u1 < static_cast<int>(text.text.size());
    std::size_t trimmed = b;
    while (trimmed > a && is_space(stops[trimmed].unit() - 1)) --trimmed;
    return {text.byte_of(u0), text.byte_of(ends_in_break ? u1 + 1 : u1), left(trimmed) - left(a)};
  }

  // A caret past `room` (the spaces that hang past a wrapped row's end) stands at `room`, as
  // Qt's layout keeps it inside the line it was given; never left of the row's own end.
  ShapedLine line_of(const WrappedRow& extent, const HardLine& line, std::size_t a, std::size_t b,
                     float room) const;

  // The caret stops of the text as `one_line` shapes it, hard lines one after the other, from
  // its start to the first stop at an x for which `enough` holds (or to the end): a cut of a
  // long line looks no further. No glyphs: it is never painted.
  template <class Enough>
  ShapedLine head(Enough enough) const {
    ShapedLine out;
    float shift = 0;
    for (const HardLine& line : lines) {
      for (std::size_t k = line.first_stop; k <= line.last_stop; ++k) {
        out.stops.push_back({text.byte_of(stops[k].unit()), shift + stops[k].x});
        if (enough(shift + stops[k].x)) {
          out.end = out.stops.back().byte;
          out.width = out.stops.back().x;
          return out;
        }
      }
      shift += row(line, line.first_stop, line.last_stop).width;
    }
    out.end = text.bytes;
    out.width = shift;
    return out;
  }
};

// The caret stops and glyph runs of the row from stop a to stop b.
ShapedLine TextSystem::Impl::LongText::line_of(const WrappedRow& extent, const HardLine& line, std::size_t a,
                                               std::size_t b, float room) const {
  constexpr int kRunGlyphs = 256;  // glyphs per painted run, so that painting skips what is clipped
  const QChar* chars = text.text.constData();
  int u0 = stops[a].unit(), u1 = stops[b].unit();
  float x0 = left(a);
  ShapedLine row;
  row.start = extent.start;
  row.end = extent.end;
  row.width = extent.width;
  // At least the line metrics of the font, which an empty row keeps too.
  const GlyphTable& base = *tables[line.run];
  std::tie(row.ascent, row.descent) = base.metrics.empty() ? std::pair(0.0f, 0.0f) : base.metrics.front();
  row.stops.reserve(b - a + 1);
  const float caret_limit = std::max(room, extent.width);
  for (std::size_t k = a; k <= b; ++k)
    row.stops.push_back({text.byte_of(stops[k].unit()), std::min(stops[k].x - x0, caret_limit)});
  auto first_piece = std::partition_point(pieces.begin(), pieces.end(), [&](const Piece& piece) { return piece.to <= u0; });
  auto last_piece = first_piece;
  for (; last_piece != pieces.end() && last_piece->from < u1; ++last_piece) {
    const Piece& piece = *last_piece;
    if (piece.shaped) {
      row.ascent = std::max(row.ascent, piece.shaped->ascent);
      row.descent = std::max(row.descent, piece.shaped->descent);
      continue;
    }
    GlyphTable& table = *tables[piece.run];
    for (int unit = std::max(piece.from, u0); unit < std::min(piece.to, u1); ++unit) {
      const CachedGlyph& cell = glyph_of(table, chars[unit].unicode());
      if (!cell.draws) continue;
      auto [ascent, descent] = table.metrics[cell.font];
      row.ascent = std::max(row.ascent, ascent);
      row.descent = std::max(row.descent, descent);
    }
  }
  auto glyphs = std::make_shared<text_detail::Glyphs>();
  for (auto at = first_piece; at != last_piece; ++at) {
    const Piece& piece = *at;
    if (piece.shaped) {
      QPointF shift(piece.x - x0, row.ascent - piece.shaped->ascent);
      for (const auto& shaped_run : piece.shaped->glyphs->runs) {
        QGlyphRun moved = shaped_run.glyphs;
        QList<QPointF> positions = moved.positions();
        for (QPointF& position : positions) position += shift;
        moved.setPositions(positions);
        glyphs->runs.push_back({piece.run, std::move(moved), piece.x - x0, piece.x - x0 + piece.shaped->width});
      }
      continue;
    }
    GlyphTable& table = *tables[piece.run];
    auto cell_x = [&](int unit) { return stops[piece.first_stop + static_cast<std::size_t>(unit - piece.from)].x - x0; };
    int end = std::min(piece.to, u1);
    for (int unit = std::max(piece.from, u0); unit < end;) {
      std::uint16_t font = glyph_of(table, chars[unit].unicode()).font;
      int count = std::min(end - unit, kRunGlyphs);
      QList<quint32> indexes;
      QList<QPointF> positions;
      indexes.reserve(count);
      positions.reserve(count);
      float left = cell_x(unit), right = left;
      for (int taken = 0; unit < end && taken < count; ++unit, ++taken) {
        const CachedGlyph& cell = glyph_of(table, chars[unit].unicode());
        if (cell.draws && cell.font != font) break;
        right = cell_x(unit) + cell.advance;
        if (!cell.draws) continue;
        indexes.push_back(cell.glyph);
        positions.push_back(QPointF(cell_x(unit), row.ascent));
      }
      if (indexes.isEmpty()) continue;
      QGlyphRun painted;
      painted.setRawFont(table.fonts[font]);
      painted.setGlyphIndexes(indexes);
      painted.setPositions(positions);
      glyphs->runs.push_back({piece.run, std::move(painted), left, right});
    }
  }
  row.glyphs = std::move(glyphs);
  return row;
}

std::shared_ptr<const TextSystem::Impl::LongText> TextSystem::Impl::long_text(std::string_view utf8,
                                                                              std::span<const TextRun> runs, float rem,
                                                                              Utf16Text& text) {
  std::uint64_t digest = digest_runs(digest_of(utf8), runs, rem);
  if (auto hit = long_texts.find(digest, utf8, runs, rem, std::nullopt, false)) return hit;
  text = to_utf16(utf8);
  if (text.text.size() < kLongText) return nullptr;
  auto placed = place_long(utf8, std::move(text), runs, rem);
  long_texts.store(digest, keep(utf8), runs, rem, std::nullopt, false, placed);
  return placed;
}

// Every step is linear in the text's length.
std::shared_ptr<const TextSystem::Impl::LongText> TextSystem::Impl::place_long(std::string_view utf8, Utf16Text utf16,
                                                                               std::span<const TextRun> runs, float rem) {
  constexpr int kPieceUnits = 64;  // the longest stretch shaped by Qt's layout at once
  using Stop = LongText::Stop;
  using Piece = LongText::Piece;
  auto out = std::make_shared<LongText>();
  out->text = std::move(utf16);
  const Utf16Text& text = out->text;
  const int units = static_cast<int>(text.text.size());
  const auto bytes = static_cast<std::uint32_t>(utf8.size());
  std::vector<int> run_end;  // the unit each text run ends at
  for (std::uint32_t byte = 0, i = 0; i < runs.size(); ++i) {
    std::uint32_t end = i + 1 == runs.size() ? bytes : std::min(byte + runs[i].length, bytes);
    run_end.push_back(text.unit_of(end));
    out->tables.push_back(glyph_table(runs[i].style, rem));
    byte = end;
  }
  const QChar* chars = text.text.constData();
  std::vector<Stop>& stops = out->stops;
  std::vector<Piece>& pieces = out->pieces;
  stops.reserve(static_cast<std::size_t>(units) + 1);

  std::uint32_t run = 0;
  for (int line_from = 0; line_from <= units;) {
    // A line break is one byte and one unit: found among the bytes, a word at a time.
    std::size_t break_byte = line_from < units ? utf8.find('\n', text.byte_of(line_from)) : std::string_view::npos;
    int line_to = break_byte == std::string_view::npos ? units : text.unit_of(static_cast<std::uint32_t>(break_byte));
    std::size_t first_stop = stops.size();
    float x = 0;
    // A plain unit: shaped alone as at most one glyph, and not joined to what follows it.
    auto plain = [&](int unit, int stop) -> const CachedGlyph* {
      if (needs_shaping(chars[unit].unicode())) return nullptr;
      if (unit + 1 < stop && needs_shaping(chars[unit + 1].unicode()) && chars[unit + 1] != QChar('\t')) return nullptr;
      const CachedGlyph& cell = glyph_of(*out->tables[run], chars[unit].unicode());
      return cell.alone ? &cell : nullptr;
    };
    for (int unit = line_from; unit < line_to;) {
      while (unit >= run_end[run] && run + 1 < runs.size()) ++run;
      int stop = std::min(line_to, run_end[run]);
      if (const CachedGlyph* cell = plain(unit, stop)) {
        Piece piece{unit, unit, run, x, stops.size(), nullptr};
        GlyphTable& table = *out->tables[run];
        for (;;) {
          // Latin-1 units from the table's advances; a unit is plain when the next one is too.
          float advance = 0;
          for (; unit < stop && chars[unit].unicode() < 256 &&
                 (advance = latin_advance(table, chars[unit].unicode())) >= 0;
               ++unit) {
            stops.push_back({unit, x});
            x += advance;
          }
          if (unit >= stop) break;
          // The unit the quick loop stopped at may join the one before it.
          if (unit > piece.from && needs_shaping(chars[unit].unicode()) && chars[unit] != QChar('\t')) {
            --unit;
            x = stops.back().x;
            stops.pop_back();
            break;
          }
          if (!(cell = plain(unit, stop))) break;
          stops.push_back({unit, x});
          x += cell->advance;
          ++unit;
        }
        piece.to = unit;
        pieces.push_back(std::move(piece));
        continue;
      }
      int stretch_end = unit + 1;
      while (stretch_end < stop && !plain(stretch_end, stop)) ++stretch_end;
      QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, chars + unit, stretch_end - unit);
      for (int from = unit; from < stretch_end;) {
        int to = stretch_end;
        for (qsizetype at = clusters.toNextBoundary(); at > 0; at = clusters.toNextBoundary()) {
          if (unit + at - from >= kPieceUnits || unit + at >= stretch_end) {
            to = static_cast<int>(unit + at);
            break;
          }
        }
        std::uint32_t first = text.byte_of(from), last = text.byte_of(to);
        TextRun style{last - first, runs[run].style};
        auto shaped = one_line(utf8.substr(first, last - first), std::span(&style, 1), rem);
        pieces.push_back({from, to, run, x, stops.size(), shaped});
        for (std::size_t k = 0; k + 1 < shaped->stops.size(); ++k)
          stops.push_back({~text.unit_of(first + shaped->stops[k].byte), x + shaped->stops[k].x});
        x += shaped->width;
        from = to;
      }
      unit = stretch_end;
    }
    stops.push_back({line_to, x});
    out->lines.push_back({first_stop, stops.size() - 1, run});
    line_from = line_to + 1;
  }
  return out;
}

// Rows break after spaces, or between plain characters and pieces where a word is wider than
// the row; a piece never splits. A row's line is made only when it is asked for.
std::shared_ptr<const WrappedText> TextSystem::Impl::lay_out_long(std::shared_ptr<const LongText> placed,
                                                                  std::span<const TextRun> runs, float rem,
                                                                  std::optional<float> width, bool min_content) {
  const LongText& text = *placed;
  const auto& stops = text.stops;
  struct Span {
    std::size_t a, b;
    std::uint32_t line;
    WrappedRow extent;
  };
  auto spans = std::make_shared<std::vector<Span>>();
  auto out = std::make_shared<WrappedText>();
  out->line_height = runs.front().style.line_height_px(rem);
  for (std::uint32_t l = 0; l < text.lines.size(); ++l) {
    const LongText::HardLine& line = text.lines[l];
    auto emit = [&](std::size_t a, std::size_t b) {
      out->rows.push_back(text.row(line, a, b));
      out->width = std::max(out->width, out->rows.back().width);
      spans->push_back({a, b, l, out->rows.back()});
    };
    // Greedy rows: at the last break after a space that fits, else at the last stop that fits,
    // else after the first piece (a cluster or a shaped piece wider than the row). Spaces at a
    // row's end hang past it.
    const std::size_t first = line.first_stop, last = line.last_stop;
    std::size_t a = first, soft = 0, fit = 0;
    float a_left = text.left(a);
    const float room = min_content ? 0 : width.value_or(0);
    const QChar* chars = text.text.text.constData();
    for (std::size_t k = first + 1; (width || min_content) && k <= last; ++k) {
      if (!min_content) {
        // Most stops are plain characters inside a word that still fit: they only move `fit`.
        const std::size_t from = k;
        while (k <= last && stops[k].mark >= 0 && chars[stops[k].mark - 1] != QChar(' ') && stops[k].x - a_left <= room)
          ++k;
        if (k > from) fit = k - 1;
        if (k > last) break;
      }
      if (!text.breakable(k)) continue;
      bool after_space = text.is_space(stops[k].unit() - 1);
      bool word_starts = after_space && k < last && !text.is_space(stops[k].unit());
      if (min_content) {
        if (word_starts) {
          emit(a, k);
          a = k;
        }
        continue;
      }
      if (after_space || text.left(k) - a_left <= room) {
        fit = k;
        if (word_starts) soft = k;
        continue;
      }
      std::size_t end = soft > a ? soft : fit > a ? fit : k;
      emit(a, end);
      a = end;
      a_left = text.left(a);
      soft = fit = 0;
      k = a;
    }
    if (a < last || last == first) emit(a, last);
  }
  out->lines.resize(out->rows.size());
  const float caret_room = width && !min_content ? std::max(0.0f, *width) : min_content ? 0 : INFINITY;
  out->make_line = [placed = std::move(placed), spans, caret_room](std::size_t row) {
    const Span& span = (*spans)[row];
    return placed->line_of(span.extent, placed->lines[span.line], span.a, span.b, caret_room);
  };
  return out;
}

std::shared_ptr<const ShapedLine> TextSystem::shape_line(std::string_view text, std::span<const TextRun> runs,
                                                         float rem_size) {
  if (runs.empty()) ulvo_base::fatal("a line was shaped without runs");
  std::uint64_t digest = digest_runs(impl_->digest_of(text), runs, rem_size);
  if (auto hit = impl_->lines.find(digest, text, runs, rem_size, std::nullopt, false)) return hit;
  auto line = impl_->one_line(text, runs, rem_size);
  impl_->lines.store(digest, impl_->keep(text), runs, rem_size, std::nullopt, false, line);
  return line;
}

float line_width(TextSystem& system, std::string_view text, std::span<const TextRun> runs, float rem_size) {
  if (runs.empty()) ulvo_base::fatal("a line was measured without runs");
  if (!is_long(text)) return system.shape_line(text, runs, rem_size)->width;
  // The line is its hard lines one after the other, as its rows without a width give them.
  float width = 0;
  for (const WrappedRow& row : system.wrap(text, runs, rem_size, std::nullopt)->rows) width += row.width;
  return width;
}

std::shared_ptr<const ShapedLine> TextSystem::truncate_line(std::string_view text, std::span<const TextRun> runs,
                                                            float rem_size, float width) {
  if (runs.empty()) ulvo_base::fatal("a line was truncated without runs");
  std::uint64_t digest = digest_runs(impl_->digest_of(text), runs, rem_size);
  digest = element_id_detail::mix(digest, static_cast<std::uint64_t>(std::lround(std::max(0.0f, width) * 64)) + 2);
  digest = element_id_detail::mix(digest, 11);
  // The cut is kept beside the shaping: `min_content` marks the entry as a truncation.
  if (auto hit = impl_->lines.find(digest, text, runs, rem_size, width, true)) return hit;
  // Layout rounds sizes; a line that fit before rounding still fits. Such a line is the whole
  // line, kept under its own key only: two entries sharing one line would each count the other as
  // holding it, and neither would ever go.
  // A short line is shaped whole once: for its width, and as the line cut when it does not fit.
  const bool long_line = is_long(text);
  auto whole = long_line ? nullptr : shape_line(text, runs, rem_size);
  if ((whole ? whole->width : line_width(*this, text, runs, rem_size)) <= width + 0.5f)
    return whole ? whole : shape_line(text, runs, rem_size);
  static constexpr std::string_view ellipsis = "\u2026";
  // The ellipsis shaped alone in a run's style, found in the cache by that style alone.
  auto ellipsis_in = [&](std::size_t run) {
    const TextRun style{static_cast<std::uint32_t>(ellipsis.size()), runs[run].style};
    return shape_line(ellipsis, std::span(&style, 1), rem_size);
  };
  float ellipsis_width = ellipsis_in(0)->width;
  auto no_room = [&](float x) { return x + ellipsis_width > width; };
  // A long line's stops are looked at only as far as the first without room; a short one is
  // shaped whole, as it is painted when it fits.
  Utf16Text scratch;
  auto placed = long_line ? impl_->long_text(text, runs, rem_size, scratch) : nullptr;
  auto line = placed ? std::make_shared<const ShapedLine>(placed->head(no_room)) : whole ? whole : shape_line(text, runs, rem_size);
  // The longest run of whole grapheme clusters that leaves room for the ellipsis; clusters
  // past the first caret stop without room are never looked at.
  auto past = std::find_if(line->stops.begin(), line->stops.end(), [&](const CaretStop& stop) { return no_room(stop.x); });
  std::size_t looked_at = past == line->stops.end() ? text.size() : past->byte;
  std::vector<std::size_t> cuts = grapheme_boundaries(text.substr(0, looked_at));
  std::size_t cut = 0;
  for (std::size_t boundary : cuts) {
    if (no_room(line->x_for_index(static_cast<std::uint32_t>(boundary)))) break;
    cut = boundary;
  }
  // The ellipsis takes the style of the run the cut falls in, as the text it stands for.
  std::uint32_t run = 0, run_end = runs[0].length;
  while (run + 1 < runs.size() && run_end <= cut) run_end += runs[++run].length;
  auto out = Impl::cut_line(*line, static_cast<std::uint32_t>(cut), *ellipsis_in(run), run);
  if (!out) {
    std::string shown(text.substr(0, cut));
    shown += ellipsis;
    auto shaped = std::make_shared<ShapedLine>(*impl_->one_line(shown, runs, rem_size));
    shaped->cut = true;
    out = std::move(shaped);
  }
  impl_->lines.store(digest, impl_->keep(text), runs, rem_size, width, true, out);
  return out;
}

std::uint32_t TextSystem::reach(std::string_view text, std::span<const TextRun> runs, float rem_size, float x) {
  if (runs.empty()) ulvo_base::fatal("a line was reached into without runs");
  auto past = [x](float at) { return at > x; };
  Utf16Text scratch;
  if (auto placed = is_long(text) ? impl_->long_text(text, runs, rem_size, scratch) : nullptr)
    return placed->head(past).end;
  auto line = shape_line(text, runs, rem_size);
  auto first = std::find_if(line->stops.begin(), line->stops.end(), [&](const CaretStop& stop) { return past(stop.x); });
  return first == line->stops.end() ? static_cast<std::uint32_t>(text.size()) : first->byte;
}

std::shared_ptr<const WrappedText> TextSystem::wrap(std::string_view text, std::span<const TextRun> runs,
                                                    float rem_size, std::optional<float> width, bool min_content) {
  if (runs.empty()) ulvo_base::fatal("a text was wrapped without runs");
  // A long text breaks only after spaces at its narrowest: without a space that is its rows
  // without a width, shared rather than laid out again.
  if (min_content && text.find(' ') == std::string_view::npos && is_long(text))
    return wrap(text, runs, rem_size, std::nullopt, false);
  const std::uint64_t shaping = digest_runs(impl_->digest_of(text), runs, rem_size);
  std::uint64_t digest =
      element_id_detail::mix(shaping, width ? static_cast<std::uint64_t>(std::lround(*width * 64)) + 2 : 1);
  digest = element_id_detail::mix(digest, min_content ? 7 : 5);
  if (auto hit = impl_->wrapped.find(digest, text, runs, rem_size, width, min_content)) {
    // A long text's placing stays cached while its rows are in use, ready for the next width.
    if (text.size() >= static_cast<std::size_t>(kLongText))
      (void)impl_->long_texts.find(shaping, text, runs, rem_size, std::nullopt, false);
    return hit;
  }
  auto out = impl_->lay_out(text, runs, rem_size, width, min_content);
  impl_->wrapped.store(digest, impl_->keep(text), runs, rem_size, width, min_content, out);
  return out;
}

void TextSystem::share(const std::shared_ptr<const std::string>& text) {
  if (!text || text->size() < static_cast<std::size_t>(kLongText)) return;
  if (const Impl::Shared* known = impl_->shared_as(*text); known && known->text.lock() == text) return;
  impl_->shared_current[text->data()] = {text, text_digest(*text)};
}

std::uint64_t TextSystem::digest(std::string_view text) { return impl_->digest_of(text); }

void TextSystem::finish_frame() {
  impl_->shared_previous = std::move(impl_->shared_current);
  impl_->shared_current.clear();
  impl_->long_texts.finish_frame();
  impl_->wrapped.finish_frame();
  impl_->lines.finish_frame();
}

std::uint64_t TextSystem::shaped_count() const { return impl_->shaped; }

}  // namespace ulvo_gui
