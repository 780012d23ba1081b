#include "libs/ulvo-base/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <fmt/format.h>

namespace ulvo_base {
namespace {

// Length of the valid UTF-8 sequence at `pos`, or 0 when the bytes there are not one.
std::size_t valid_sequence_length(std::string_view bytes, std::size_t pos) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  std::uint8_t lead = byte(pos);
  if (lead < 0x80) return 1;
  std::size_t length;
  std::uint32_t min;
  std::uint32_t code;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, min = 0x80, code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, min = 0x800, code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, min = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  if (pos + length > bytes.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    std::uint8_t next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Length of the maximal invalid prefix to replace by one U+FFFD, following the usual
// "maximal subpart" rule: a truncated but well-begun sequence counts as one.
std::size_t invalid_run_length(std::string_view bytes, std::size_t pos) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  std::uint8_t lead = byte(pos);
  std::size_t expected = (lead & 0xE0) == 0xC0 && lead >= 0xC2 ? 2
                         : (lead & 0xF0) == 0xE0              ? 3
                         : (lead & 0xF8) == 0xF0 && lead <= 0xF4 ? 4
                                                                 : 1;
  std::size_t i = 1;
  for (; i < expected && pos + i < bytes.size(); ++i) {
    std::uint8_t next = byte(pos + i);
    std::uint8_t low = 0x80, high = 0xBF;
    if (i == 1) {
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    if (next < low || next > high) break;
  }
  return i;
}

// Decodes the code point at `pos` of valid UTF-8 text and its length.
std::uint32_t decode_at(std::string_view text, std::size_t pos, std::size_t* length) {
  std::size_t n = valid_sequence_length(text, pos);
  if (n == 0) {
    *length = 1;
    return 0xFFFD;
  }
  *length = n;
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  if (n == 1) return byte(pos);
  std::uint32_t code = byte(pos) & (0xFF >> (n + 1));
  for (std::size_t i = 1; i < n; ++i) code = (code << 6) | (byte(pos + i) & 0x3F);
  return code;
}

bool is_white_space(std::uint32_t code) {
  switch (code) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return code >= 0x2000 && code <= 0x200A;
  }
}

// Start of the code point that ends at `end` (exclusive) in valid UTF-8 text.
std::size_t previous_start(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
  return start;
}

// Whether the `N` words at `at` hold only ASCII bytes.
template <std::size_t N>
bool all_ascii(const char* at) {
  std::uint64_t any = 0;
  for (std::size_t i = 0; i < N; ++i) {
    std::uint64_t word;
    std::memcpy(&word, at + i * sizeof word, sizeof word);
    any |= word;
  }
  return (any & 0x8080808080808080ULL) == 0;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t n = valid_sequence_length(bytes, pos);
    if (n > 0) {
      out.append(bytes.substr(pos, n));
      pos += n;
    } else {
      out.append("\xEF\xBF\xBD");
      pos += invalid_run_length(bytes, pos);
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  constexpr std::size_t kBlockWords = 8;
  for (std::size_t pos = 0; pos < bytes.size();) {
    // Runs of ASCII, most of any text, are passed a block of eight words at a time, then a word
    // at a time near the end of the run.
    if (pos + kBlockWords * kWord <= bytes.size() && all_ascii<kBlockWords>(bytes.data() + pos)) {
      pos += kBlockWords * kWord;
      continue;
    }
    if (pos + kWord <= bytes.size() && all_ascii<1>(bytes.data() + pos)) {
      pos += kWord;
      continue;
    }
    std::size_t n = valid_sequence_length(bytes, pos);
    if (n == 0) return false;
    pos += n;
  }
  return true;
}

std::string_view trim_unicode_whitespace_start(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t length;
    if (!is_white_space(decode_at(text, pos, &length))) break;
    pos += length;
  }
  return text.substr(pos);
}

std::string_view trim_unicode_whitespace_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t start = previous_start(text, end);
    std::size_t length;
    if (!is_white_space(decode_at(text, start, &length)) || start + length != end) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  return trim_unicode_whitespace_end(trim_unicode_whitespace_start(text));
}

namespace {

bool is_control(std::uint32_t code) { return code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0); }

// Appends the text with its control characters (unless `keep_controls`), its invisible
// formatting characters and its backslashes escaped, so that no escape reads like a character
// the text holds; with `quoting`, quotes too, so that the escaped form reads back as one value.
void append_escaped(std::string& out, std::string_view text, bool quoting, bool keep_controls = false) {
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length;
    const std::uint32_t code = decode_at(text, pos, &length);
    const bool escaped = (!keep_controls && is_control(code)) || is_invisible_format(code);
    if (code == '"') {
      if (quoting) out.push_back('\\');
      out.push_back('"');
    } else if (code == '\\') {
      out += "\\\\";
    } else if (!escaped) {
      out.append(text.substr(pos, length));
    } else if (code == '\n') {
      out += "\\n";
    } else if (code == '\r') {
      out += "\\r";
    } else if (code == '\t') {
      out += "\\t";
    } else if (code == '\0') {
      out += "\\0";
    } else {
      out += fmt::format("\\u{{{:x}}}", code);
    }
    pos += length;
  }
}

// Whether any character of the text passes `test`.
template <typename Test>
bool holds(std::string_view text, Test test) {
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length;
    if (test(decode_at(text, pos, &length))) return true;
    pos += length;
  }
  return false;
}

}  // namespace

bool is_invisible_format(std::uint32_t code) {
  return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x200E ||
         code == 0x200F || (code >= 0x200B && code <= 0x200D) || code == 0x2060 || code == 0xFEFF;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  append_escaped(out, text, true);
  out += "\"";
  return out;
}

std::string controls_escaped(std::string_view text) {
  if (!holds(text, [](std::uint32_t code) { return is_control(code) || is_invisible_format(code); })) {
    return std::string(text);
  }
  std::string out;
  out.reserve(text.size() + 8);
  append_escaped(out, text, false);
  return out;
}

std::string invisibles_escaped(std::string_view text) {
  if (!holds(text, is_invisible_format)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  append_escaped(out, text, false, true);
  return out;
}

std::string hex_lower(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (char byte : bytes) {
    auto value = static_cast<unsigned char>(byte);
    text.push_back(kDigits[value >> 4]);
    text.push_back(kDigits[value & 0x0f]);
  }
  return text;
}

namespace {

// The text's first whole UTF-8 characters within `limit` bytes: back from the limit to the start
// of the character it falls in.
std::string_view whole_characters(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<std::uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

std::string rest_counted(std::string shown, std::size_t shown_bytes, std::size_t all_bytes) {
  if (shown_bytes == all_bytes) return shown;
  return fmt::format("{} (and {} more bytes)", shown, all_bytes - shown_bytes);
}

}  // namespace

std::string readable(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  return std::string(whole_characters(text, limit)) + "\u2026";
}

std::string excerpt(std::string_view text, std::size_t limit) {
  const std::string_view head = whole_characters(text, limit);
  return rest_counted(std::string(head), head.size(), text.size());
}

std::string quoted_excerpt(std::string_view text, std::size_t limit) {
  const std::string_view head = whole_characters(text, limit);
  return rest_counted(quoted(head), head.size(), text.size());
}

namespace {

// Lines a report shows whole, and the head and tail it keeps of more.
constexpr std::size_t kReportLines = 24;
constexpr std::size_t kReportHead = 12;
constexpr std::size_t kReportTail = 10;

// Bytes no message reads as text: a NUL or a control character other than a tab, a line end
// or the escape that starts a colour.
bool holds_no_text(std::string_view line) {
  return std::any_of(line.begin(), line.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t' && c != '\x1b') || byte == 0x7F;
  });
}

// What a progress state counts, its words before the first digit: "Counting: 3%" and
// "Counting: 100%, done." count one thing, so does "Counting: done" after them.
std::string_view progress_label(std::string_view state) {
  std::string_view label = state.substr(0, std::min(state.size(), state.find_first_of("0123456789")));
  while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
  return label;
}

bool redraws(std::string_view earlier, std::string_view later) {
  const std::string_view label = progress_label(earlier);
  return label == progress_label(later) || (!label.empty() && later.starts_with(label));
}

// One line as a progress redraw leaves it: its last state that is not empty, after the state
// before it when that one counts something else (a message written after the progress, such as
// the error that stopped it); a line without a carriage return stays as it is.
void append_settled(std::vector<std::string_view>& lines, std::string_view line) {
  std::vector<std::string_view> states;
  for (std::size_t start = 0;;) {
    const std::size_t end = line.find('\r', start);
    const std::string_view state = line.substr(start, end == std::string_view::npos ? end : end - start);
    if (!state.empty()) states.push_back(state);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (states.empty()) {
    lines.push_back({});
    return;
  }
  const std::string_view last = states.back();
  if (states.size() > 1 && !redraws(states[states.size() - 2], last)) {
    lines.push_back(states[states.size() - 2]);
  }
  lines.push_back(last);
}

std::string report_line(std::string_view line) {
  return holds_no_text(line) ? quoted_excerpt(line) : excerpt(invisibles_escaped(line));
}

}  // namespace

std::string report_excerpt(std::string_view text) {
  std::vector<std::string_view> lines;
  // The line feed that ends the last line starts no line of its own.
  if (text.ends_with('\n')) text.remove_suffix(1);
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    append_settled(lines, text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const bool cut = lines.size() > kReportLines;
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (cut && i == kReportHead) {
      out += fmt::format("\n\u2026 {} lines left out \u2026", lines.size() - kReportHead - kReportTail);
      i = lines.size() - kReportTail;
    }
    if (i > 0) out.push_back('\n');
    out += report_line(lines[i]);
  }
  return out;
}

std::string readable_counted(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  return fmt::format("{} ({} bytes)", readable(text, limit), text.size());
}

}  // namespace ulvo_base
