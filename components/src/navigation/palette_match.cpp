#include "components/src/navigation/palette_match.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "components/src/editor/chars.h"

namespace ulvo_components::navigation::palette {

namespace {

namespace chars = editor::chars;

// The first character of the full lower-case mapping. The simple mapping is that character: the
// only unconditional mapping to several characters (U+0130 to "i" and U+0307) starts with it.
char32_t lowered(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

bool is_lowercase(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

bool is_alphanumeric(char32_t c) { return chars::is_alphabetic(c) || chars::is_numeric(c); }

struct LabelChar {
  std::size_t offset = 0, length = 0;
  char32_t code = 0, lower = 0;
};

// Where a word starts: the label's start, after a character that is not a letter or digit, or
// an upper-case letter after a lower-case one.
bool boundary(const std::vector<LabelChar>& label, std::size_t p) {
  if (p == 0) return true;
  char32_t before = label[p - 1].code;
  return !is_alphanumeric(before) || (is_lowercase(before) && chars::is_uppercase(label[p].code));
}

}  // namespace

std::vector<char32_t> palette_lowercase_query(std::string_view query) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < query.size();) {
    chars::DecodedChar c = chars::char_at(query, i);
    i += c.length;
    if (!chars::is_white_space(c.code)) out.push_back(lowered(c.code));
  }
  return out;
}

std::optional<FuzzyMatch> fuzzy_match(std::string_view query, std::string_view label) {
  std::vector<char32_t> q = palette_lowercase_query(query);
  if (q.empty()) return FuzzyMatch{};

  // The label's characters up to where the query first completes; kept between calls, since
  // the palette matches every command on every frame.
  thread_local std::vector<LabelChar> seen;
  seen.clear();
  std::size_t matched = 0;
  for (std::size_t i = 0; i < label.size() && matched < q.size();) {
    chars::DecodedChar c = chars::char_at(label, i);
    seen.push_back({i, c.length, c.code, lowered(c.code)});
    i += c.length;
    if (seen.back().lower == q[matched]) ++matched;
  }
  if (matched < q.size()) return std::nullopt;

  // Back from that end, the query's last character first: the tightest window ending there.
  thread_local std::vector<std::size_t> positions;
  positions.clear();
  std::size_t k = q.size();
  for (std::size_t p = seen.size(); p-- > 0 && k > 0;) {
    if (seen[p].lower == q[k - 1]) {
      positions.push_back(p);
      --k;
    }
  }
  std::reverse(positions.begin(), positions.end());

  FuzzyMatch match;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const LabelChar& c = seen[positions[i]];
    if (!match.ranges.empty() && match.ranges.back().end == c.offset) match.ranges.back().end += c.length;
    else match.ranges.push_back({c.offset, c.offset + c.length});

    bool starts_word = boundary(seen, positions[i]);
    if (i == 0) {
      match.score = starts_word ? 32 : 16;
      continue;
    }
    auto gap = static_cast<std::int32_t>(positions[i] - positions[i - 1] - 1);
    match.score += 16 + (starts_word ? 8 : 0) + (gap == 0 ? 4 : -(gap + 2));
  }
  return match;
}

}  // namespace ulvo_components::navigation::palette
